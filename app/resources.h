// The viewer's resources as data: dialog templates 100, 102, 129, 130 and
// 132, menu 134, string 101 and icon 128, gathered in one resource table.
// Held by tests/app/resources_test.cpp.
#pragma once

#include "platform/win/resources.h"

extern const DialogTemplate kAboutDialogTemplate;
extern const DialogTemplate kMainDialogTemplate;
extern const DialogTemplate kPanoramaOptionsTemplate;
extern const DialogTemplate kAnimationOptionsTemplate;
extern const DialogTemplate kRenderDialogTemplate;
extern const DialogTemplate kIblExportDialogTemplate;
extern const MenuTemplate kMainMenuTemplate;
extern const IconResource kMainIcon;

// Every resource of the program, for AfxSetResourceTable.
const ResourceTable& SkyvueResourceTable();

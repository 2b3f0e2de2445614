// The viewer's resources as data: dialog templates 100, 102, 129, 130, 132
// and 140 (the Camera and Keyframes panel), menu 134, accelerators 136,
// string 101 and icon 128, gathered in one resource table.
// Held by tests/app/resources_test.cpp.
#pragma once

#include "platform/win/resources.h"

extern const DialogTemplate kAboutDialogTemplate;
extern const DialogTemplate kMainDialogTemplate;
extern const DialogTemplate kPanoramaOptionsTemplate;
extern const DialogTemplate kAnimationOptionsTemplate;
extern const DialogTemplate kRenderDialogTemplate;
extern const DialogTemplate kIblExportDialogTemplate;
extern const DialogTemplate kCameraPanelTemplate;
extern const MenuTemplate kMainMenuTemplate;
extern const IconResource kMainIcon;

// Every resource of the program, for AfxSetResourceTable.
const ResourceTable& SkyvueResourceTable();

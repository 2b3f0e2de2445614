import { read } from 'ktx-parse';
import { readFileSync } from 'node:fs';
const c = read(new Uint8Array(readFileSync(process.argv[2])));
const d = c.dataFormatDescriptor[0];
const out = [c.vkFormat, c.typeSize, c.pixelWidth, c.pixelHeight, c.faceCount, c.levels.length,
  c.supercompressionScheme, d.colorModel, d.transferFunction, d.samples.length, c.keyValue.KTXwriter];
for (const l of c.levels) { const v = new DataView(l.levelData.buffer, l.levelData.byteOffset);
  out.push(l.levelData.byteLength, c.typeSize === 4 ? v.getFloat32(0, true) : v.getUint16(0, true)); }
console.log(out.join(' '));

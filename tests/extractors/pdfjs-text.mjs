// The text pdf.js gets from each page of a PDF (getTextContent, the items of a page joined),
// each page ended by a form feed: what the tests compare the program's pdf.js profile with.
// usage: node tests/extractors/pdfjs-text.mjs FILE.pdf
// pdfjs-dist comes from node_modules beside this script (scripts/install-deps.sh test puts it
// there), or from the folder PDFJS_DIR names.
import fs from "fs";
import path from "path";
import { createRequire } from "module";
import { fileURLToPath } from "url";

// pdf.js writes its warnings to the console; standard output is for the text alone.
const toStderr = (...args) => process.stderr.write(args.join(" ") + "\n");
console.log = console.info = console.warn = toStderr;

const here = path.dirname(fileURLToPath(import.meta.url));
const pdfjsDir = process.env.PDFJS_DIR || path.join(here, "node_modules", "pdfjs-dist");
// The 3.x line is the last whose legacy build runs on Debian 12's nodejs 18.
const pdfjs = createRequire(import.meta.url)(path.join(pdfjsDir, "legacy", "build", "pdf.js"));

if (process.argv.length !== 3) {
  toStderr("usage: node pdfjs-text.mjs FILE.pdf");
  process.exit(2);
}
const loading = pdfjs.getDocument({
  data: new Uint8Array(fs.readFileSync(process.argv[2])),
  verbosity: 0,
  useSystemFonts: false,
  standardFontDataUrl: path.join(pdfjsDir, "standard_fonts") + path.sep,
  cMapUrl: path.join(pdfjsDir, "cmaps") + path.sep,
  cMapPacked: true,
});
const doc = await loading.promise;
let out = "";
for (let n = 1; n <= doc.numPages; n++) {
  const page = await doc.getPage(n);
  const content = await page.getTextContent();
  out += content.items.map((item) => item.str ?? "").join("") + "\f";
}
process.stdout.write(out);

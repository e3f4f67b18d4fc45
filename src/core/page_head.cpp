// The head both pages share, the report's and the comparison's: one
// stylesheet, light, dark where the screen asks for it, and light on paper
// with the swatches' colours exact.
#include "core/document_parts.h"

namespace carcolor {
namespace {

// Everything before the title's text. The literal stops right behind the opening title tag,
// without a line break, so that the title can follow directly. The doctype has to be the first
// thing in the document, or browsers fall back to quirks mode and lay the page out by older rules.
// The charset stands ahead of the title because browsers look for it only near the start, and the
// title itself may need it.
constexpr std::string_view kHeadStart = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8"/>
<meta name="viewport" content="width=device-width, initial-scale=1"/>
<title>)";

// Runs from the end of the title to the opening of the heading. Colours go through the variables
// at the top, so a new one that must change in the dark needs a value in both root blocks. Order
// matters: a media query adds no weight to its rules, so the narrow and print blocks win over
// equal selectors only by coming later, and print's cell padding also beats the narrow one. At the
// usual 16px, 36rem is 576px; below that a swatch shrinks from 3rem to 2rem and codes vanish,
// except in sections, whose longer selector outweighs the plain one.
constexpr std::string_view kStyle = R"(</title>
<style>
:root { color-scheme: light; --text: #1f2328; --muted: #59636e; --background: #fff; --line: #e4e7eb;
        --rule: #c8ced6; --marker: #7d4e00; --marker-background: #fff8c5; --marker-border: #d4a72c;
        --stopped: #82071e; --stopped-background: #ffebe9; --stopped-border: #ff818266; --added: #1a7f37;
        --removed: #cf222e; --changed: #9a6700; --swatch-border: rgba(0, 0, 0, .2); }
@media screen and (prefers-color-scheme: dark) {
  :root { color-scheme: dark; --text: #e6edf3; --muted: #9ba6b2; --background: #0d1117; --line: #3d444d;
          --rule: #656c76; --marker: #f2cc60; --marker-background: #3b2f0b; --marker-border: #9e6a03;
          --stopped: #ffa198; --stopped-background: #3b1715; --stopped-border: #f85149; --added: #3fb950;
          --removed: #f85149; --changed: #d29922; --swatch-border: rgba(255, 255, 255, .35); }
}
body { font: 15px/1.45 system-ui, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif; color: var(--text);
       background: var(--background); max-width: 60rem; margin: 2rem auto; padding: 0 1.25rem; }
h1 { font-size: 1.6rem; font-weight: 600; margin: 0 0 .3rem; }
h2 { font-size: 1.05rem; font-weight: 600; margin: 1.5rem 0 .4rem; }
.sources, .counts, .legend { color: var(--muted); margin: 0 0 .6rem; max-width: 44rem; overflow-wrap: anywhere; }
.counts { color: var(--text); font-weight: 600; }
.legend { margin-bottom: 1.5rem; }
.legend dt { display: inline; font-weight: 600; color: var(--text); }
.legend dd { display: inline; margin: 0; }
.legend dd::after { content: ""; display: block; margin-bottom: .2rem; }
.file { font-family: ui-monospace, "Cascadia Mono", Consolas, "Liberation Mono", monospace; color: var(--text); }
.index ol { columns: 15rem auto; column-gap: 2rem; padding-left: 2.2rem; margin: 0 0 1.5rem; }
.index li { break-inside: avoid; overflow-wrap: anywhere; }
.scroll { overflow-x: auto; margin: 0 0 1.75rem; break-inside: avoid; }
table { border-collapse: collapse; width: 100%; }
caption { text-align: left; font-size: 1.05rem; font-weight: 600; padding: 0 0 .4rem; overflow-wrap: anywhere; }
.id { font-family: ui-monospace, "Cascadia Mono", Consolas, "Liberation Mono", monospace; white-space: nowrap; }
caption .id { font-size: .95rem; color: var(--muted); margin-right: .8rem; }
h2 .id { margin-right: .5rem; }
.marker { font-size: .75rem; font-weight: 600; color: var(--marker); background: var(--marker-background);
          white-space: nowrap; border: 1px solid var(--marker-border); border-radius: .3rem; padding: .05rem .35rem;
          margin-right: .5rem; }
th, td { text-align: left; padding: .35rem .7rem; border-bottom: 1px solid var(--line); vertical-align: middle; }
th { font-size: .8rem; font-weight: 600; color: var(--muted); border-bottom: 1px solid var(--rule); }
.num { text-align: right; white-space: nowrap;
       font-family: ui-monospace, "Cascadia Mono", Consolas, "Liberation Mono", monospace; }
td.colour { white-space: nowrap; width: 1%; }
td.name { overflow-wrap: anywhere; min-width: 6rem; }
.swatch { display: inline-block; width: 3rem; height: 1.4rem; border: 1px solid var(--swatch-border);
          border-radius: .3rem; vertical-align: middle; margin-right: .6rem; }
.code { font: .8rem ui-monospace, "Cascadia Mono", Consolas, "Liberation Mono", monospace; color: var(--muted); }
.none { color: var(--muted); font-style: italic; }
.stopped { color: var(--stopped); background: var(--stopped-background); border: 1px solid var(--stopped-border);
           border-radius: .4rem; padding: .6rem .9rem; overflow-wrap: anywhere; }
footer { color: var(--muted); font-size: .85rem; margin-top: 2rem; }
.summary { font-weight: 600; margin: .8rem 0 1.5rem; }
section { border-left: .3rem solid var(--rule); padding: .2rem 0 .2rem .9rem; margin: 0 0 1.5rem;
          break-inside: avoid; }
section.added { border-color: var(--added); }
section.removed { border-color: var(--removed); }
section.changed { border-color: var(--changed); }
section h2 { margin: 0 0 .4rem; overflow-wrap: anywhere; }
section .scroll { margin: 0; }
section td.colour { white-space: normal; width: auto; overflow-wrap: anywhere; min-width: 10rem; }
.mark { display: inline-block; min-width: 1.2em; font-weight: 700; }
.what { color: var(--muted); margin: 0 0 .4rem; overflow-wrap: anywhere; }
* { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
@media (max-width: 36rem) {
  body { font-size: 14px; margin: 1rem auto; padding: 0 .6rem; }
  th, td { padding: .3rem .35rem; }
  .swatch { width: 2rem; margin-right: 0; }
  .code { display: none; }
  section .code { display: inline; }
}
@media print {
  body { font-size: 10pt; max-width: none; margin: 0; padding: 0; }
  .index { display: none; }
  .scroll { overflow: visible; }
  th, td { padding: .15rem .5rem; }
}
</style>
</head>
<body>
<h1>)";

}  // namespace

// Writes the title twice, between the two literals for the browser's tab and after them as the
// page's heading, which is why the heading's closing tag is added here and not in a literal. It
// has to be the first output of a document, and called once. On return the body is still open, so
// what is written next is page content. The title goes out the same way as the markup around it,
// so it must come ready for HTML, with an ampersand or an angle bracket already written as an
// entity.
void PutPageHead(DocumentOutput& out, std::string_view title) {
  out << kHeadStart << title << kStyle << title << "</h1>\n";
}

}  // namespace carcolor

#!/usr/bin/env python3
"""Puts the web page together as one self-contained file: the page's markup
with its styles, its script, the worker's script and the WebAssembly module
(in base64) inside it.

  make_web_page.py VERSION MODULE.wasm SOURCE_DIR OUT.html
"""
import base64
import sys

version, module, source, out = sys.argv[1:5]


def read(name):
    with open(f"{source}/{name}", encoding="utf-8") as text:
        return text.read()


parts = {
    "/*STYLE*/": read("page.css"),
    "/*WORKER*/": read("worker.js"),
    "/*SCRIPT*/": read("page.js"),
    "/*VERSION*/": version,
}
with open(module, "rb") as wasm:
    parts["/*MODULE*/"] = base64.b64encode(wasm.read()).decode("ascii")
page = read("page.html")
for mark, text in parts.items():
    if mark != "/*MODULE*/" and "</script" in text.lower():
        sys.exit(f"{mark} holds </script, which would end its element early")
    if page.count(mark) != 1:
        sys.exit(f"the page should hold {mark} once")
    page = page.replace(mark, text)
with open(out, "w", encoding="utf-8", newline="\n") as written:
    written.write(page)

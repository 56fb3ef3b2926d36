#!/usr/bin/python3
"""Reads a page as a browser built it (the DOM that `chromium --dump-dom` prints) on stdin and
prints its tables as JSON: {"tables": [{"id", "caption", "rows": [[cell text, ...], ...]}],
"elements": {tag: count}}. Cell and caption texts are the rendered texts, trimmed."""
import json
import sys
from html.parser import HTMLParser


class Tables(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tables, self.elements = [], {}
        self.table = self.row = self.text = None

    def handle_starttag(self, tag, attrs):
        self.elements[tag] = self.elements.get(tag, 0) + 1
        if tag == "table":
            self.table = {"id": dict(attrs).get("id"), "caption": None, "rows": []}
            self.tables.append(self.table)
        elif tag == "tr" and self.table is not None:
            self.row = []
            self.table["rows"].append(self.row)
        elif tag in ("td", "th", "caption"):
            self.text = []

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.row is not None and self.text is not None:
            self.row.append("".join(self.text).strip())
            self.text = None
        elif tag == "caption" and self.table is not None and self.text is not None:
            self.table["caption"] = "".join(self.text).strip()
            self.text = None
        elif tag == "table":
            self.table = None

    def handle_data(self, data):
        if self.text is not None:
            self.text.append(data)


p = Tables()
p.feed(sys.stdin.read())
json.dump({"tables": p.tables, "elements": p.elements}, sys.stdout)

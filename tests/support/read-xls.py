#!/usr/bin/python3
# Prints an .xls workbook as JSON, as xlrd reads it: for each sheet its name,
# row and column counts and its cells as [type, value] (type: empty, text,
# number, date; dates as ISO text). With --summary only the first two and the
# last row of each sheet are given.
import json
import sys

import xlrd

path = sys.argv[1]
summary = "--summary" in sys.argv[2:]
book = xlrd.open_workbook(path)
kinds = {xlrd.XL_CELL_EMPTY: "empty", xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number",
         xlrd.XL_CELL_DATE: "date", xlrd.XL_CELL_BLANK: "empty"}


def cell(c):
    kind = kinds.get(c.ctype, "other")
    if kind == "date":
        return [kind, xlrd.xldate_as_datetime(c.value, book.datemode).isoformat()]
    return [kind, c.value]


sheets = []
for sh in book.sheets():
    rows = range(sh.nrows)
    if summary and sh.nrows > 3:
        rows = [0, 1, sh.nrows - 1]
    sheets.append({"name": sh.name, "nrows": sh.nrows, "ncols": sh.ncols,
                   "rows": {str(r): [cell(sh.cell(r, c)) for c in range(sh.ncols)] for r in rows}})
json.dump({"sheets": sheets}, sys.stdout, ensure_ascii=False)

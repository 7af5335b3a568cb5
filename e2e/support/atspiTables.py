#!/usr/bin/python3
"""Reads the tables of the program's page as a screen reader meets them, over AT-SPI.

  atspiTables.py NEEDLE...

Prints JSON: for every table of the page, its name, the roles of its first row's cells and how
many head cells a screen reader names for the cell of its last row and first column; for
each needle, the whole text of the first cell that holds it (embedded objects expanded, list
markers included, as a screen reader speaks them). Reading stops once every needle is found.
"""
import json
import sys

import pyatspi
from gi.repository import Atspi

EMBEDDED = "\ufffc"


def text_of(obj):
    """The text of an object, its embedded objects expanded in place."""
    try:
        text = obj.queryText()
        own = text.getText(0, -1)
    except NotImplementedError:
        return "".join(text_of(child) for child in obj if child is not None)
    if EMBEDDED not in own:
        return own
    try:
        links = obj.queryHypertext()
    except NotImplementedError:
        return own.replace(EMBEDDED, "")
    out, link = [], 0
    for char in own:
        if char == EMBEDDED:
            target = links.getLink(link).getObject(0) if link < links.getNLinks() else None
            link += 1
            out.append(text_of(target) if target is not None else "")
        else:
            out.append(char)
    return "".join(out)


def descendants(obj, role):
    """Every descendant of a role, in document order; a match is not looked into."""
    for child in obj:
        if child is None:
            continue
        if child.getRole() == role:
            yield child
        else:
            yield from descendants(child, role)


def heads_of_last_cell(table):
    grid = table.queryTable()
    cell = grid.getAccessibleAt(grid.nRows - 1, 0) if grid.nRows > 0 else None
    return len(Atspi.TableCell.get_column_header_cells(cell)) if cell is not None else 0


def web_document():
    """The page of the one program on this session's accessibility bus."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None:
            for doc in descendants(app, pyatspi.ROLE_DOCUMENT_WEB):
                return doc
    return None


def main():
    needles = sys.argv[1:]
    doc = web_document()
    if doc is None:
        print(json.dumps({"error": "no web document of the program on the accessibility bus"}))
        return
    tables = []
    cells = {}
    for table in descendants(doc, pyatspi.ROLE_TABLE):
        rows = list(descendants(table, pyatspi.ROLE_TABLE_ROW))
        first = [child.getRoleName() for child in rows[0]] if rows else []
        tables.append({"name": table.name, "firstRow": first, "headsOfLastCell": heads_of_last_cell(table)})
        for row in rows if len(cells) < len(needles) else []:
            for cell in row:
                text = text_of(cell)
                for needle in needles:
                    if needle not in cells and needle in text:
                        cells[needle] = " ".join(text.split())
    print(json.dumps({"tables": tables, "cells": cells}, ensure_ascii=False))


main()

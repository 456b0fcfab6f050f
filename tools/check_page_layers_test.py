#!/usr/bin/env python3
"""The page's layer check over a small tree: each way of writing an import is
seen, and only the ones that point up or sideways are named."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_page_layers  # noqa: E402

# path -> text; reader sits on a higher floor than cards, canvas beside reader.
TREE = {
    "main.tsx": 'import { App } from "./app/App";\n',
    "app/App.tsx": 'import { Reader } from "../reader/Reader";\n',
    "lib/keys.ts": "export const a = 1;\n",
    "cards/markers.ts": 'export const b = "import x from \\"../reader/Reader\\"";\n',
    "cards/up_static.ts": 'import { Reader } from "../reader/Reader";\n',
    "cards/up_multiline.ts": 'import {\n  Reader,\n  type Props,\n} from "../reader/Reader";\n',
    "cards/up_reexport.ts": 'export { Reader } from "../reader/Reader";\n',
    "cards/up_bare.ts": 'import "../reader/styles";\n',
    "cards/up_dynamic.ts": 'const load = () => import("../reader/Reader");\n',
    "cards/up_in_test.test.ts": 'import { Reader } from "../reader/Reader";\n',
    "cards/to_entry.ts": 'import "../main";\n',
    "reader/Reader.tsx": 'import { b } from "../cards/markers";\nimport { a } from "../lib/keys";\nimport { useState } from "react";\n',
    "reader/pdf/deep.ts": 'import { a } from "../../lib/keys";\nimport { Canvas } from "../../canvas/Canvas";\n',
    "reader/styles.ts": "",
    "canvas/Canvas.tsx": 'import { Reader } from "../reader/Reader";\n',
}


class PageLayers(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.folder.name)
        for path, text in TREE.items():
            (self.root / path).parent.mkdir(parents=True, exist_ok=True)
            (self.root / path).write_text(text)
        self.saved = check_page_layers.FLOORS, check_page_layers.FLOOR_OF
        floors = [{"lib"}, {"cards"}, {"canvas", "reader"}, {"app"}]
        check_page_layers.FLOORS = floors
        check_page_layers.FLOOR_OF = {room: n for n, rooms in enumerate(floors) for room in rooms}

    def tearDown(self):
        check_page_layers.FLOORS, check_page_layers.FLOOR_OF = self.saved
        self.folder.cleanup()

    def test_names_each_import_against_the_floors(self):
        named = {fault.split(": ")[0] for fault in check_page_layers.check(self.root)}
        self.assertEqual(named, {
            "web/src/cards/up_static.ts:1",
            "web/src/cards/up_multiline.ts:4",
            "web/src/cards/up_reexport.ts:1",
            "web/src/cards/up_bare.ts:1",
            "web/src/cards/up_dynamic.ts:1",
            "web/src/cards/up_in_test.test.ts:1",
            "web/src/cards/to_entry.ts:1",
            "web/src/reader/pdf/deep.ts:2",
            "web/src/canvas/Canvas.tsx:1",
        })

    def test_a_room_missing_from_the_table_is_named(self):
        (self.root / "stray").mkdir()
        (self.root / "stray" / "x.ts").write_text("")
        faults = check_page_layers.check(self.root)
        self.assertIn("web/src/stray: a room missing from the table in tools/check_page_layers.py", faults)


if __name__ == "__main__":
    unittest.main()

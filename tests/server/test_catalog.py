"""The catalog side of the test server: rules that pick one page by its query, answers with
a changed total, the generated catalog and what search matches.

Run from this folder: python3 -m unittest test_catalog -v
"""

import threading
import time
import unittest

from peer import PeerCase

TOKEN = "tok-olive"


class CatalogTest(PeerCase):
    def page(self, n, **query):
        items = "&".join("%s=%s" % kv for kv in sorted(dict(query, page=n).items()))
        return self.s.json("GET", "/api/titles?" + items, token=TOKEN)

    def test_a_rule_matches_a_query_item_and_patches_the_answer(self):
        self.s.ctl("POST", "next", {"path": "/api/titles", "query": {"page": "2"},
                                    "patch": {"total": 777}})
        st, first = self.page(1, page_size=1)
        self.assertEqual((st, first["total"]), (200, 3), "page 1 passes the rule by")
        st, second = self.page(2, page_size=1)
        self.assertEqual((st, second["total"], second["page"]), (200, 777, 2))
        self.assertEqual(len(second["items"]), 1, "the rest of the answer is the real one")
        self.assertEqual(self.page(2, page_size=1)[1]["total"], 3, "the rule was used up")

    def test_a_query_rule_delays_only_its_page(self):
        self.s.ctl("POST", "next", {"path": "/api/titles", "query": {"page": "2"}, "delay_ms": 600})
        done = {}

        def ask(n):
            t0 = time.monotonic()
            self.page(n)
            done[n] = time.monotonic() - t0

        threads = [threading.Thread(target=ask, args=(n,)) for n in (2, 1)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(10)
        self.assertGreaterEqual(done[2], 0.55)
        self.assertLess(done[1], 0.5)

    def test_bad_rules_are_refused(self):
        for rule in ({"path": "/api/titles", "query": "page=2"}, {"path": "/api/titles", "patch": [1]}):
            with self.subTest(rule=rule):
                st, body = self.s.json("POST", "/__test/next", rule)
                self.assertEqual((st, body["error"]), (400, "bad_request"))

    def test_a_generated_catalog_spreads_its_names_over_every_letter(self):
        self.assertEqual(self.s.ctl("POST", "catalog", {"count": 2700})["titles"], 2700)
        st, got = self.s.json("GET", "/api/titles/letters?kind=movie", token=TOKEN)
        letters = got["letters"]
        self.assertEqual([e["letter"] for e in letters], ["#"] + [chr(c) for c in range(65, 91)])
        self.assertEqual([e["count"] for e in letters], [100] * 27)
        self.assertEqual(letters[-1]["index"], 2600)
        _, last = self.page(45, kind="movie", sort="name", order="asc")
        self.assertEqual(last["total"], 2700)
        self.assertTrue(all(c["name"].startswith("Z") for c in last["items"]))
        names = [c["name"] for p in (1, 2) for c in self.page(p, sort="name", order="asc")[1]["items"]]
        self.assertEqual(names, sorted(names, key=str.casefold))
        self.assertEqual(len(set(names)), 120)

    def test_search_matches_names_cast_and_year(self):
        cases = [  # (q, names)
            ("alpha", ["Alpha Film"]),
            ("  FILM ", ["Alpha Film", "Beta Film"]),
            ("mara", ["Alpha Film"]),  # a cast member
            ("2018", ["Beta Film"]),
            ("201", []),  # a year matches whole
            ("   ", []),
        ]
        for q, names in cases:
            with self.subTest(q=q):
                from urllib.parse import quote
                st, body = self.s.json("GET", "/api/search?q=" + quote(q), token=TOKEN)
                self.assertEqual(st, 200)
                self.assertEqual([c["name"] for c in body["items"]], names)


if __name__ == "__main__":
    unittest.main()

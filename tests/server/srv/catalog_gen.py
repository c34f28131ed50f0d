"""A generated catalog of many synthetic titles, for letter jumps and paging at scale.

Names are spread over "#" and "A" to "Z" evenly in name order, so every letter has titles and
the last letters lie far down the list; years, genres and ratings vary so every sort differs.
"""

SYLLABLES = ["ra", "lo", "ven", "mi", "sor", "ta", "quel", "dun", "bre", "ka", "nis", "or"]
GENRES = ["Drama", "Comedy", "Mystery", "Science Fiction", "Western", "Family", "Crime"]
FIRST_ID = 100000


def _name(i, count):
    slot = i * 27 // count
    word = SYLLABLES[i % len(SYLLABLES)] + SYLLABLES[(i // 7) % len(SYLLABLES)]
    if slot == 0:
        return "%05d %s" % (i, word.capitalize())
    return "%s%s %05d" % (chr(ord("A") + slot - 1), word, i)


def generate(world, count, kind="movie", replace=True):
    """Puts count titles of one kind into the world (ids from 100000), under its lock."""
    count = max(0, int(count))
    with world.lock:
        titles = {} if replace else dict(world.titles)
        for i in range(count):
            tid = FIRST_ID + i
            titles[tid] = {
                "id": tid, "kind": kind, "name": _name(i, max(count, 1)),
                "year": 1950 + (i * 37) % 75, "genres": [GENRES[i % len(GENRES)]],
                "rating": round(5 + (i * 13 % 50) / 10.0, 1), "overview": "A generated title.",
                "added_at": "2024-%02d-%02dT12:00:00.000Z" % (1 + i % 12, 1 + i % 28),
            }
        # A new table, so cached orders of the old one never answer for it.
        world.titles = titles
    return len(titles)

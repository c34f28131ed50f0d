"""The demo library: generated once with ffmpeg into a folder, then served like any fixture.

Each output is written to a temporary name and renamed, so an interrupted run is finished by the
next one; world.json is written last and names the generator version.
"""

import concurrent.futures
import fcntl
import hashlib
import glob
import json
import os
import shutil
import subprocess

DEMO_VERSION = 4
SECONDS = 8
# One episode runs a little over a minute, so its player counts down to the next episode near its
# end (the countdown needs a file over 60 s); it is made small, at a low size and bit rate.
LONG_EPISODE = (1, 3)
LONG_SECONDS = 62
LONG_W, LONG_H = 256, 144
# The first film carries this many bytes of padding as a Matroska attachment, so a copy of its
# file is large enough for an import to take it; players ignore attachments.
BIG_FILM_PADDING = 56 * 1024 * 1024
W, H = 426, 240

FILMS = [
    (1, "Night Harbor", 2021, ["Drama", "Mystery"], 7.4, "PG-13", 0,
     "A harbour pilot finds a ship that isn't on any list.", "0x16324f", "0xe0a458"),
    (2, "The Quiet Orbit", 2019, ["Science Fiction", "Drama"], 8.1, "PG", 70,
     "Two engineers keep a failing station turning.", "0x0b0c2a", "0x6f5bd8"),
    (3, "Paper Lanterns", 2023, ["Comedy", "Family"], 6.9, "G", 140,
     "A family festival goes wrong in the best way.", "0x7a1f1f", "0xf2c14e"),
    (4, "Copper Canyon", 2017, ["Western", "Adventure"], 7.0, "PG-13", 210,
     "A surveyor and a thief share one horse and one map.", "0x5a3410", "0xd9a066"),
]
SERIES = (5, "Signal Lane", 2022, ["Drama", "Crime"], 8.3, "TV-14", 280,
          "A night radio host takes calls that solve crimes.", "0x102a1e", "0x48c78e")
EPISODES = [  # (season, episode, name)
    (1, 1, "Dead Air"), (1, 2, "Call-In"), (1, 3, "Static"), (2, 1, "Frequency"), (2, 2, "Sign Off"),
]
# What the title cards show beside the basics: critic scores on most titles
# (both sides of the fresh line and of each Metacritic band), a trailer.
EXTRAS = {
    1: {"critic_scores": {"imdb": {"rating": 7.4, "votes": 1234567}, "rotten_tomatoes": {"score": 59},
                          "metacritic": {"score": 39}},
        "trailer_youtube_key": "demo-trailer"},
    2: {"critic_scores": {"imdb": {"rating": 8.0, "votes": 98200}, "rotten_tomatoes": {"score": 60},
                          "metacritic": {"score": 61}}},
    3: {"critic_scores": {"imdb": {"rating": 6.9}, "metacritic": {"score": 40}}},
    5: {"critic_scores": {"rotten_tomatoes": {"score": 92}}},
}
LOGO_TITLE = 2
PEOPLE = [(1, "Mara Quill"), (2, "Teo Lindqvist"), (3, "June Okafor"), (4, "Rafael Ito"),
          (5, "Ines Borrow"), (6, "Pell Marsh")]


def _font():
    for pat in ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "/usr/share/fonts/**/*Bold*.ttf",
                "/usr/share/fonts/**/*.ttf"):
        found = sorted(glob.glob(pat, recursive=True))
        if found:
            return found[0]
    return None


def _ffmpeg(args):
    r = subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y"] + args,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if r.returncode != 0:
        raise RuntimeError("ffmpeg failed: " + r.stderr.decode("utf-8", "replace")[-800:])


def _write_padding(path, size, seed):
    """Deterministic bytes that do not compress, so the file keeps its size."""
    block = b"".join(hashlib.sha256(("%s:%d" % (seed, i)).encode()).digest() for i in range(32768))
    with open(path, "wb") as f:
        left = size
        while left > 0:
            f.write(block[:left])
            left -= len(block)


def _media_path(slug, seconds=SECONDS):
    """Where a clip lives in the library; a long one's name carries its length, so a library made
    before it was long gets the long clip made beside the short one."""
    return "media/%s.mkv" % slug if seconds == SECONDS else "media/%s-%ds.mkv" % (slug, seconds)


def _once(path, make):
    """Run make(tmp) unless path exists; rename tmp to path afterwards.

    Servers started side by side on one demo folder may make the same file
    at once: each writes a part file of its own (the same bytes, as making
    is deterministic), and whichever rename comes last wins."""
    if os.path.isfile(path):
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    root, ext = os.path.splitext(path)
    tmp = "%s.part-%d%s" % (root, os.getpid(), ext)
    try:
        make(tmp)
        os.replace(tmp, path)
    finally:
        if os.path.exists(tmp):
            os.remove(tmp)


class Generator:
    def __init__(self, folder):
        self.dir = os.path.abspath(folder)
        self.font = _font()
        enc = subprocess.run(["ffmpeg", "-hide_banner", "-encoders"], capture_output=True, text=True).stdout
        self.vcodec = ["libx264", "-preset", "ultrafast", "-tune", "fastdecode"] if " libx264 " in enc else ["mpeg4", "-q:v", "5"]
        self.codec_name = "h264" if " libx264 " in enc else "mpeg4"

    def _text(self, name, text, size, y):
        if self.font is None:
            return ""
        tf = os.path.join(self.dir, "text", name + ".txt")
        os.makedirs(os.path.dirname(tf), exist_ok=True)
        with open(tf, "w", encoding="utf-8") as f:
            f.write(text)
        esc = lambda p: p.replace("\\", "/").replace(":", "\\:").replace("'", "\\'")
        return (",drawtext=fontfile='%s':textfile='%s':fontcolor=white:fontsize=%d:box=1:boxcolor=black@0.45:"
                "boxborderw=6:x=(w-text_w)/2:y=%s" % (esc(self.font), esc(tf), size, y))

    def video(self, slug, label, hue, padding=0, seconds=SECONDS):
        """The clip of one file; a long one (over SECONDS) is made at a low size and bit rate."""
        out = os.path.join(self.dir, _media_path(slug, seconds))
        srt = os.path.join(self.dir, "art", "subs", slug + ".srt")
        os.makedirs(os.path.dirname(srt), exist_ok=True)
        with open(srt, "w", encoding="utf-8") as f:
            f.write("1\n00:00:00,500 --> 00:00:03,500\n%s\n\n2\n00:00:04,000 --> 00:00:07,500\n"
                    "This is a generated test picture.\n\n" % label)
        long = seconds > SECONDS
        w, h, rate = (LONG_W, LONG_H, 12) if long else (W, H, 24)
        vf = "[0:v]hue=h=%d%s[v]" % (hue, self._text(slug, label, 12 if long else 20, "h-24" if long else "h-36"))
        rates = ["-b:v", "120k", "-maxrate", "120k", "-bufsize", "240k"] if long else []

        pad = os.path.join(self.dir, "padding.bin")
        if padding:
            _once(pad, lambda tmp: _write_padding(tmp, padding, slug))
        attach = ["-attach", pad, "-metadata:s:t:0", "mimetype=application/octet-stream"] if padding else []

        def make(tmp):
            _ffmpeg(["-f", "lavfi", "-i", "testsrc2=size=%dx%d:rate=%d:duration=%d" % (w, h, rate, seconds),
                     "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=%d" % seconds,
                     "-f", "lavfi", "-i", "sine=frequency=660:sample_rate=48000:duration=%d" % seconds,
                     "-i", srt, "-filter_complex", vf,
                     "-map", "[v]", "-map", "1:a", "-map", "2:a", "-map", "3:s"] + ["-c:v"] + self.vcodec + rates +
                    ["-pix_fmt", "yuv420p", "-g", str(2 * rate), "-c:a", "aac", "-b:a", "32k" if long else "64k",
                     "-ac", "2", "-c:s", "srt",
                     "-metadata", "title=" + label,
                     "-metadata:s:a:0", "language=eng", "-metadata:s:a:0", "title=English",
                     "-metadata:s:a:1", "language=fra", "-metadata:s:a:1", "title=Français",
                     "-metadata:s:s:0", "language=eng", "-metadata:s:s:0", "title=English",
                     "-disposition:a:0", "default", "-disposition:a:1", "0", "-disposition:s:0", "0"]
                    + attach + ["-f", "matroska", tmp])
        _once(out, make)
        return out

    def picture(self, rel, w, h, c0, c1, seed, text=None, size=28):
        out = os.path.join(self.dir, "art", rel)
        vf = "null" + (self._text(rel.replace("/", "_"), text, size, "h*0.72") if text else "")

        def make(tmp):
            _ffmpeg(["-f", "lavfi", "-i", "gradients=size=%dx%d:c0=%s:c1=%s:nb_colors=2:seed=%d"
                     % (w, h, c0, c1, seed), "-vf", vf, "-frames:v", "1", "-q:v", "3", "-f", "image2", tmp])
        _once(out, make)

    def logo(self, rel, text):
        """A title logo: the name in large white letters on a transparent PNG."""
        out = os.path.join(self.dir, "art", rel)
        vf = "format=rgba"
        if self.font is not None:
            vf += self._text(rel.replace("/", "_"), text, 64, "(h-text_h)/2").replace(
                ":box=1:boxcolor=black@0.45:boxborderw=6", ":borderw=4:bordercolor=0x2a1010")
        _once(out, lambda tmp: _ffmpeg(["-f", "lavfi", "-i", "color=c=black@0.0:s=900x180,format=rgba",
                                         "-vf", vf, "-frames:v", "1", "-f", "image2", tmp]))

    def still(self, rel, video):
        out = os.path.join(self.dir, "art", rel)
        _once(out, lambda tmp: _ffmpeg(["-ss", "2", "-i", video, "-frames:v", "1", "-q:v", "4",
                                         "-f", "image2", tmp]))

    def _media(self, mid, title_id, episode_id, slug, seconds=SECONDS):
        w, h = (LONG_W, LONG_H) if seconds > SECONDS else (W, H)
        return {"id": mid, "title_id": title_id, "episode_id": episode_id, "path": _media_path(slug, seconds),
                "file_name": slug + ".mkv", "duration_s": float(seconds), "quality_label": "%dp" % h,
                "video": {"codec": self.codec_name, "width": w, "height": h},
                "audio": [{"language": "eng", "channels": 2, "title": "English", "default": True},
                          {"language": "fra", "channels": 2, "title": "Français", "default": False}],
                "embedded_subtitles": [{"language": "eng", "title": "English", "default": False}],
                "subtitles": [{"id": mid * 10 + 1, "media_file_id": mid, "language": "eng", "label": "English",
                               "format": "srt", "forced": False, "sdh": False, "source": "sidecar",
                               "url": "/art/subs/%s.srt" % slug}]}

    def run(self):
        jobs, media, titles = [], [], []
        ep_videos = []
        with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 2)) as pool:
            for (tid, name, year, genres, rating, cr, hue, overview, c0, c1) in FILMS + [SERIES]:
                slug = name.lower().replace(" ", "-")
                jobs.append(pool.submit(self.picture, "titles/%d/poster.jpg" % tid, 300, 450, c0, c1, tid, name, 30))
                jobs.append(pool.submit(self.picture, "titles/%d/backdrop.jpg" % tid, 1280, 720, c1, c0, tid + 50))
                card = {"id": tid, "kind": "movie", "name": name, "year": year, "genres": genres,
                        "rating": rating, "content_rating": cr, "overview": overview, "runtime_min": 1,
                        "poster": "/art/titles/%d/poster.jpg" % tid, "backdrop": "/art/titles/%d/backdrop.jpg" % tid,
                        "added_at": "2024-0%d-1%dT18:00:00.000Z" % (1 + tid % 9, tid % 10),
                        "tagline": "A generated demo title.", "directors": [PEOPLE[(tid + 3) % 6][1]],
                        "cast": [{"person_id": PEOPLE[(tid + k) % 6][0], "character": role}
                                 for k, role in enumerate(("Lead", "Friend", "Stranger"))]}
                if tid != SERIES[0]:
                    mid = 100 + tid
                    padding = BIG_FILM_PADDING if tid == FILMS[0][0] else 0
                    jobs.append(pool.submit(self.video, slug, name, hue, padding))
                    media.append(self._media(mid, tid, None, slug))
                    card["files"] = [mid]
                else:
                    card["kind"] = "show"
                    seasons = {}
                    for i, (s, e, ename) in enumerate(EPISODES):
                        eid, mid = 500 + i + 1, 200 + i + 1
                        eslug = "%s-s%02de%02d" % (slug, s, e)
                        seconds = LONG_SECONDS if (s, e) == LONG_EPISODE else SECONDS
                        ep_videos.append((eid, pool.submit(self.video, eslug, "%s S%02dE%02d %s" % (name, s, e, ename),
                                                           (hue + 25 * i) % 360, 0, seconds)))
                        media.append(self._media(mid, tid, eid, eslug, seconds))
                        seasons.setdefault(s, []).append({"id": eid, "episode_number": e, "name": ename,
                                                          "overview": "Episode %d of season %d." % (e, s),
                                                          "runtime_min": 1, "file": mid,
                                                          "still": "/art/episodes/%d/still.jpg" % eid})
                    card["seasons"] = [{"id": 50 + s, "season_number": s, "name": "Season %d" % s,
                                        "poster": "/art/titles/%d/poster.jpg" % tid, "episodes": eps}
                                       for s, eps in sorted(seasons.items())]
                card.update(EXTRAS.get(tid, {}))
                if tid == LOGO_TITLE:
                    jobs.append(pool.submit(self.logo, "titles/%d/logo.png" % tid, name))
                    card["logo"] = "/art/titles/%d/logo.png" % tid
                titles.append(card)
            for pid, pname in PEOPLE:
                jobs.append(pool.submit(self.picture, "people/%d.jpg" % pid, 185, 278, "0x333344", "0x8888aa", pid))
            for eid, fut in ep_videos:
                jobs.append(pool.submit(lambda e=eid, f=fut: self.still("episodes/%d/still.jpg" % e, f.result())))
            for j in jobs:
                j.result()
        shutil.rmtree(os.path.join(self.dir, "text"), ignore_errors=True)
        return {
            "demo_version": DEMO_VERSION,
            "server": {"name": "Ombla Demo", "version": "1.4.0", "access_requests": True,
                       "capabilities": ["privacy.v2"]},
            "setup_code": "123456",
            "users": [
                {"id": 1, "username": "olive", "password": "ombla-demo", "display_name": "Olive", "role": "owner",
                 "timezone": "Europe/Zagreb"},
                {"id": 2, "username": "ada", "password": "ombla-demo", "display_name": "Ada", "role": "admin",
                 "timezone": "Europe/London"},
                {"id": 3, "username": "sam", "password": "ombla-demo", "display_name": "Sam", "role": "member",
                 "timezone": "America/New_York"},
            ],
            "invites": [{"code": "DEMO-JOIN", "role": "member", "reusable": True}],
            "people": [{"id": pid, "name": n, "profile": "/art/people/%d.jpg" % pid} for pid, n in PEOPLE],
            "art_dir": "art",
            "titles": titles,
            "media": media,
            "watch_states": [{"user_id": 1, "media_file_id": 102, "position_s": 3.0, "duration_s": float(SECONDS),
                              "completed": False, "updated_at": "2024-06-01T20:00:00.000Z"}],
            "schedule": DEMO_SCHEDULE,
            "watchlist": [{"user_id": 1, "title_id": 5}, {"user_id": 3, "title_id": 5}, {"user_id": 3, "title_id": 3}],
        }


# The coming-up list, on the server's own calendar ("day" from today at the wall time "at"): the
# next episode tomorrow night, downloading by itself; a film out today that the library lacks; a
# reminder with a note; and a movie date already agreed on.
DEMO_SCHEDULE = [
    {"id": 1, "kind": "release", "day": 1, "at": "20:00", "display_name": "Signal Lane · S02E02",
     "title_id": SERIES[0], "auto_queue": True, "media_file_ids": [205],
     "episode": {"id": 505, "season_number": 2, "episode_number": 2, "name": "Sign Off",
                 "still": "/art/episodes/505/still.jpg"}},
    {"id": 2, "kind": "release", "day": 0, "at": "22:00", "display_name": "Harbor Lights",
     "tmdb_id": 4242},
    {"id": 3, "kind": "reminder", "day": 2, "at": "19:00", "display_name": "Paper Lanterns, again",
     "title_id": 3, "note": "You promised Ada a rewatch. Bring the good popcorn."},
    {"id": 4, "kind": "movie_date", "day": 3, "at": "20:30", "display_name": "The Quiet Orbit",
     "title_id": 2, "movie_date_id": 77, "date_status": "confirmed"},
    {"id": 5, "kind": "date_night", "day": 5, "at": "19:30", "display_name": "Pizza and a western",
     "title_id": 4},
]


# The library as the admin pages see it: two titles the movie database has not matched (one kept
# under a dotted folder name), a film merged from three folders with hand-set fields, a subtitle
# beside a file (DEMO_ADMIN) and two home-row collections.
DEMO_TITLE_ADMIN = {
    1: {"match_status": "matched", "folder_path": "/media/films/Night Harbor (2021)",
        "folders": ["/media/films/Night Harbor (2021)"]},
    2: {"match_status": "matched", "folder_path": "/media/films/The Quiet Orbit (2019)",
        "folders": ["/media/films/The Quiet Orbit (2019)", "/media/new/The.Quiet.Orbit.2019",
                    "/media/usb/Quiet Orbit"],
        "locked_fields": ["tagline", "content_rating"]},
    3: {"match_status": "unmatched", "folder_path": "/media/films/Paper.Lanterns_2023"},
    4: {"match_status": "unmatched", "folder_path": "/media/films/Copper Canyon"},
    5: {"match_status": "matched", "folder_path": "/media/shows/Signal Lane"},
}
DEMO_COLLECTIONS = [
    {"id": 31, "name": "Cosy nights in", "note": "Blankets required", "sort": 0, "title_ids": [3, 2, 1]},
    {"id": 32, "name": "Sci-fi corner", "note": "", "sort": 1, "title_ids": [2, 5]},
]
DEMO_SUBTITLES = [
    {"id": 931, "media_file_id": 102, "language": "en", "format": "srt", "source": "sidecar",
     "file_name": "The Quiet Orbit.en.srt"},
    {"id": 932, "media_file_id": 102, "language": "fr", "label": "Français", "format": "vtt", "forced": True,
     "source": "upload"},
]


def _with_admin_library(world):
    def change(data):
        changed = False
        for t in data.get("titles", []):
            extra = DEMO_TITLE_ADMIN.get(t.get("id"), {})
            if any(t.get(k) != v for k, v in extra.items()):
                t.update(extra)
                changed = True
        if data.get("collections") != DEMO_COLLECTIONS:
            data["collections"] = DEMO_COLLECTIONS
            changed = True
        return changed

    return _update_world(world, change)


def _with_schedule(world):
    """Puts the current coming-up list into a demo world file made before it; True when it changed."""

    def change(data):
        if data.get("schedule") == DEMO_SCHEDULE:
            return False
        data["schedule"] = DEMO_SCHEDULE
        return True

    return _update_world(world, change)


def _update_world(world, change):
    """Applies change(data) to a demo world file and writes it back atomically when change says it
    changed something; True when it did."""
    try:
        with open(world, "r", encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError):
        return False
    if not change(data):
        return False
    tmp = world + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(data, f, indent=1, ensure_ascii=False)
    os.replace(tmp, world)
    return True


# The social side of the demo: the server's capabilities for people, circles and clocks. Kept apart
# from the generated library so turning them on needs no new media.
SOCIAL_CAPABILITIES = ["privacy.v2", "social.v1", "groups.v1", "relationships.v1", "widgets.v1", "feed.v1"]
# Streaming while downloading; on loopback the app is on the server's home network, so it just works.
STREAMING_CAPABILITIES = ["stream.v1"]
# Sharing finished downloads with the user's other devices on the home network.
PEER_CAPABILITIES = ["peers.v1"]
# TV mode's server side: the remote control, couch profiles and seats, TV invitations, the companion.
TV_CAPABILITIES = ["remote.v1", "profiles.v1", "couch_seats.v1", "tv_invites.v1", "companion.v1"]
# Taking back one's reactions and hiding other people's on a title.
REACTION_CAPABILITIES = ["reactions.clear", "reactions.hide"]


# Olive's people: Ada (a friend she calls "bestie"), Sam (her partner) and Juno (muted) are
# connected; Ada asks to be partners, Remy was introduced by Ada and Bea waits for Olive's request;
# Vic is blocked; Ada invited Olive into her book club; Olive has one invite out.
DEMO_PEOPLE = [
    {"id": 5, "username": "juno", "password": "ombla-demo", "display_name": "Juno Park", "role": "member",
     "timezone": "Asia/Tokyo"},
    {"id": 6, "username": "remy", "password": "ombla-demo", "display_name": "Remy", "role": "member",
     "timezone": "Europe/Oslo"},
    {"id": 7, "username": "bea", "password": "ombla-demo", "display_name": "Bea Holm", "role": "member",
     "timezone": "Europe/Oslo"},
    {"id": 8, "username": "vic", "password": "ombla-demo", "display_name": "Vic", "role": "member",
     "timezone": "UTC"},
]
DEMO_SOCIAL = {
    "connections": [{"a": 1, "b": 2}, {"a": 1, "b": 3, "partner": True}, {"a": 2, "b": 3},
                    {"a": 1, "b": 5}, {"a": 2, "b": 6}],
    "labels": [{"owner": 1, "other": 2, "kind": "friend", "word": "bestie"}],
    "muted": [[1, 5]],
    "requests": [{"from": 2, "to": 1, "kind": "partner"},
                 {"from": 6, "to": 1, "introduced_by": 2, "accepted": True},
                 {"from": 1, "to": 7}],
    "blocks": [[1, 8]],
    "invites": [{"created_by": 1, "display_name": "Nina", "code": "MEM-NINA"}],
}
DEMO_CIRCLES = [
    {"id": 12, "name": "Movie club", "emoji": "\U0001F3AC", "color": "#FF5A36", "members": [1, 2, 3]},
    {"id": 14, "name": "Book club", "emoji": "\U0001F4DA", "color": "#3A86FF", "members": [2, 5],
     "roles": {"2": "manager"}, "invited": [1]},
]


def _with_social(world):
    """Adds the social capabilities, Olive's people and the circles to a demo world file; True when
    it changed."""

    def change(data):
        caps = data.setdefault("server", {}).setdefault("capabilities", [])
        missing = [c for c in SOCIAL_CAPABILITIES + STREAMING_CAPABILITIES + PEER_CAPABILITIES
                   + TV_CAPABILITIES + REACTION_CAPABILITIES
                   if c not in caps]
        caps.extend(missing)
        users = data.setdefault("users", [])
        have = {u["id"] for u in users}
        extra = [dict(u) for u in DEMO_PEOPLE if u["id"] not in have]
        users.extend(extra)
        changed = bool(missing) or bool(extra)
        if data.get("social") != DEMO_SOCIAL:
            data["social"] = DEMO_SOCIAL
            changed = True
        if not data.get("circles"):
            data["circles"] = DEMO_CIRCLES
            changed = True
        return changed

    return _update_world(world, change)


# What people said about the titles and how far Olive got into the series: Signal Lane's first
# episode is watched and its second half-way, so the series opens on "Continue". One review runs past
# the length at which a review card folds.
REVIEWS = {
    5: [{"author": "nightowl", "rating": 9.0, "created_at": "2024-03-05T21:00:00.000Z",
         "content": "The best thing on the dial. Every call-in is a small puzzle and the host never "
                    "talks down to the people who ring in. The second season loses a little of the "
                    "first one's menace, but the episode built around a single dropped call is as "
                    "tense as anything I have seen this year. Sound design carries half the show: "
                    "turn it up and listen for the hum under the static."},
        {"author": "Ren", "rating": 7.0, "created_at": "2024-04-11T08:30:00.000Z",
         "content": "Slow start, great finish."}],
    1: [{"author": "harbourmaster", "rating": 6.5, "created_at": "2023-11-20T12:00:00.000Z",
         "content": "Moody and short. The ending asks more than it answers."}],
}
VOTE_COUNTS = {1: 1284, 2: 20511, 3: 342, 4: 877, 5: 12345}
SERIES_WATCH = [
    {"user_id": 1, "media_file_id": 201, "position_s": float(SECONDS), "duration_s": float(SECONDS),
     "completed": True, "updated_at": "2024-06-02T20:00:00.000Z"},
    {"user_id": 1, "media_file_id": 202, "position_s": 3.0, "duration_s": float(SECONDS),
     "completed": False, "updated_at": "2024-06-03T20:00:00.000Z"},
]


def _with_title_talk(world):
    """Adds the reviews, vote counts and series watch states to a demo world file; True when it changed."""

    def change(data):
        changed = False
        for t in data.get("titles", []):
            for key, table in (("reviews", REVIEWS), ("vote_count", VOTE_COUNTS)):
                if t["id"] in table and key not in t:
                    t[key] = table[t["id"]]
                    changed = True
        states = data.setdefault("watch_states", [])
        have = {(s["user_id"], s["media_file_id"]) for s in states}
        for s in SERIES_WATCH:
            if (s["user_id"], s["media_file_id"]) not in have:
                states.append(dict(s))
                changed = True
        return changed

    return _update_world(world, change)


# Olive's media requests and the movie-database titles the requests screen finds: one of each
# state, two of them for titles the library now has.
DEMO_TMDB = [
    {"tmdb_id": 9001, "kind": "movie", "name": "Night Harbor", "year": 2021, "rating": 7.4,
     "overview": "A harbour pilot finds a ship that isn't on any list.", "title_id": 1,
     "poster_url": "/art/titles/1/poster.jpg", "backdrop_url": "/art/titles/1/backdrop.jpg",
     "runtime_min": 104, "genres": ["Drama", "Mystery"]},
    {"tmdb_id": 9005, "kind": "show", "name": "Signal Lane", "year": 2022, "rating": 8.3,
     "overview": "A night radio host takes calls that solve crimes.", "title_id": 5,
     "poster_url": "/art/titles/5/poster.jpg", "backdrop_url": "/art/titles/5/backdrop.jpg",
     "genres": ["Drama", "Crime"],
     "seasons": [{"season_number": 1, "name": "Season 1", "episode_count": 3, "air_date": "2022-02-01"},
                 {"season_number": 2, "name": "Season 2", "episode_count": 2, "air_date": "2023-02-01"},
                 {"season_number": 3, "name": "Season 3", "episode_count": 8, "air_date": "2026-09-01"}]},
    {"tmdb_id": 9101, "kind": "movie", "name": "The Long Tide", "year": 2024, "rating": 7.8,
     "overview": "Two sisters sail home the slow way.", "poster_url": "/art/titles/2/poster.jpg",
     "backdrop_url": "/art/titles/2/backdrop.jpg", "runtime_min": 118, "genres": ["Drama", "Adventure"]},
    {"tmdb_id": 9102, "kind": "movie", "name": "Tidewater", "year": 2019, "rating": 6.4,
     "overview": "A town that floods every spring, and the one who stays.",
     "poster_url": "/art/titles/3/poster.jpg", "runtime_min": 97, "genres": ["Comedy"]},
    {"tmdb_id": 9103, "kind": "show", "name": "Tide Tables", "year": 2025, "rating": 8.0,
     "overview": "A cooking show on a fishing boat.", "poster_url": "/art/titles/4/poster.jpg",
     "genres": ["Reality"], "seasons": [{"season_number": 1, "name": "Season 1", "episode_count": 10,
                                         "air_date": "2025-05-05"}]},
    {"tmdb_id": 9105, "kind": "show", "name": "Tidal Stories", "year": 2023, "rating": 7.6,
     "overview": "Every episode, one coastal town and the people who keep it afloat.",
     "poster_url": "/art/titles/5/poster.jpg", "backdrop_url": "/art/titles/5/backdrop.jpg",
     "genres": ["Documentary", "Drama"],
     "seasons": [{"season_number": 1, "name": "Season 1", "episode_count": 6, "air_date": "2023-04-01"},
                 {"season_number": 2, "name": "Season 2", "episode_count": 8, "air_date": "2024-04-01"},
                 {"season_number": 3, "name": "Season 3", "episode_count": 1, "air_date": "2025-04-01"}]},
    {"tmdb_id": 9104, "kind": "movie", "name": "Copper Tide", "year": 2016, "rating": 5.9,
     "overview": "A heist on a copper barge.", "poster_url": "/art/titles/4/backdrop.jpg",
     "genres": ["Crime"]},
]
DEMO_REQUESTS = [
    {"id": 801, "user_id": 1, "tmdb_id": 9001, "kind": "movie", "name": "Night Harbor", "year": 2021,
     "poster_url": "/art/titles/1/poster.jpg", "backdrop_url": "/art/titles/1/backdrop.jpg",
     "status": "available", "title_id": 1, "note": "For the rainy weekend",
     "created_at": "2026-03-02T18:00:00.000Z"},
    {"id": 802, "user_id": 1, "tmdb_id": 9005, "kind": "show", "name": "Signal Lane", "year": 2022,
     "poster_url": "/art/titles/5/poster.jpg", "backdrop_url": "/art/titles/5/backdrop.jpg",
     "status": "partially_available", "title_id": 5, "seasons": [1, 2], "available_count": 3,
     "total_count": 5, "auto_download": False, "created_at": "2026-03-05T18:00:00.000Z"},
    {"id": 803, "user_id": 1, "tmdb_id": 9101, "kind": "movie", "name": "The Long Tide", "year": 2024,
     "poster_url": "/art/titles/2/poster.jpg", "backdrop_url": "/art/titles/2/backdrop.jpg",
     "status": "downloading", "progress": 0.42, "eta_s": 1500, "created_at": "2026-03-07T18:00:00.000Z"},
    {"id": 804, "user_id": 1, "tmdb_id": 9102, "kind": "movie", "name": "Tidewater", "year": 2019,
     "poster_url": "/art/titles/3/poster.jpg", "status": "declined",
     "admin_note": "No good copy anywhere yet. I'll keep an eye out!",
     "created_at": "2026-02-20T18:00:00.000Z"},
    {"id": 805, "user_id": 1, "tmdb_id": 9103, "kind": "show", "name": "Tide Tables", "year": 2025,
     "poster_url": "/art/titles/4/poster.jpg", "status": "pending", "note": "Ada says it's lovely",
     "created_at": "2026-03-08T18:00:00.000Z"},
]


def _with_requests(world):
    """Puts the demo's media requests and movie-database titles into a demo world file."""

    def change(data):
        every = DEMO_REQUESTS + DEMO_OTHER_REQUESTS
        if data.get("media_requests") == every and data.get("tmdb") == DEMO_TMDB:
            return False
        data["media_requests"] = every
        data["tmdb"] = DEMO_TMDB
        return True

    return _update_world(world, change)


# What the admin panel shows of the demo: devices (a TV shared by Olive and Sam, one low on disk,
# one signed out), downloads running, Sam watching, a media share holding removals, requests from
# others waiting for an answer, someone asking to join and someone for a new password, members'
# invites waiting for approval beside Olive's own open invite, the people audit log and reactions.
# Times are "<name>_ago_s" seconds before each answer.
DEMO_ADMIN = {
    "subtitles": DEMO_SUBTITLES,
    "access_requests": [{"id": 611, "name": "Mila Novak", "username": "mila", "email": "mila@example.org",
                         "message": "Hi! Ada said I could ask. I'd love to join movie nights.",
                         "created_at": "2026-03-10T09:30:00.000Z"}],
    "password_resets": [{"id": 711, "user_id": 6, "username": "remy", "created_at": "2026-03-10T08:00:00.000Z"}],
    "invites": [{"id": 521, "code": "K7Q-4MZ", "url": "ombla://invite/K7Q-4MZ", "role": "member",
                 "display_name": "Grandma", "status": "pending", "awaiting_approval": False,
                 "created_by_id": 1, "created_at": "2026-03-08T12:00:00.000Z",
                 "expires_at": "2030-03-15T12:00:00.000Z"},
                {"id": 522, "code": "P2W-9XD", "url": "ombla://invite/P2W-9XD", "role": "member",
                 "display_name": "Theo", "status": "pending", "awaiting_approval": True,
                 "created_by_id": 3, "created_at": "2026-03-09T16:00:00.000Z",
                 "expires_at": "2030-03-16T16:00:00.000Z"},
                {"id": 523, "code": "GUEST-2", "role": "guest", "status": "used", "awaiting_approval": False,
                 "created_by_id": 2, "created_at": "2026-02-01T10:00:00.000Z"}],
    "audit": [{"id": 1, "action": "connect", "actor_id": 2, "a": 1, "b": 5, "at": "2026-02-20T18:00:00.000Z"},
              {"id": 2, "action": "introduce", "actor_id": 2, "a": 6, "b": 1, "at": "2026-03-01T19:30:00.000Z"},
              {"id": 3, "action": "clear_reactions", "actor_id": 1, "a": 8, "at": "2026-03-05T21:10:00.000Z"},
              {"id": 4, "action": "disconnect", "actor_id": 1, "a": 3, "b": 8, "at": "2026-03-09T20:00:00.000Z"}],
    "reactions": [{"user_id": 3, "title_id": 2, "emoji": "\U0001F602"}, {"user_id": 3, "title_id": 2, "emoji": "\U0001F631"},
                  {"user_id": 3, "title_id": 5, "emoji": "\U0001F44F"}, {"user_id": 2, "title_id": 2, "emoji": "\U0001F525"},
                  {"user_id": 5, "title_id": 1, "emoji": "\U0001F62D"}, {"user_id": 1, "title_id": 2, "emoji": "\U0001F60D"}],
    # The reactions above as left while watching, kept apart from the admin records (api_packs.py):
    # what the title pages count and solo replay floats. The Quiet Orbit has one of Olive's beside
    # Sam's and Ada's, Night Harbor only Juno's.
    "timed_reactions": [
        {"id": 1, "user_id": 3, "title_id": 2, "episode_id": None, "position_s": 1.5, "emoji": "\U0001F602",
         "session_id": None, "created_at": "2026-03-04T20:10:00.000Z"},
        {"id": 2, "user_id": 3, "title_id": 2, "episode_id": None, "position_s": 4.0, "emoji": "\U0001F631",
         "session_id": None, "created_at": "2026-03-04T20:10:03.000Z"},
        {"id": 3, "user_id": 2, "title_id": 2, "episode_id": None, "position_s": 3.0, "emoji": "\U0001F525",
         "session_id": None, "created_at": "2026-03-06T19:00:00.000Z"},
        {"id": 4, "user_id": 1, "title_id": 2, "episode_id": None, "position_s": 6.0, "emoji": "\U0001F60D",
         "session_id": None, "created_at": "2026-03-07T21:30:00.000Z"},
        {"id": 5, "user_id": 5, "title_id": 1, "episode_id": None, "position_s": 2.5, "emoji": "\U0001F62D",
         "session_id": None, "created_at": "2026-03-02T18:45:00.000Z"},
        {"id": 6, "user_id": 3, "title_id": 5, "episode_id": 501, "position_s": 5.0, "emoji": "\U0001F44F",
         "session_id": None, "created_at": "2026-03-03T22:00:00.000Z"}],
    "devices": [
        {"id": 901, "user_id": 2, "name": "Ada's MacBook", "platform": "macos", "app_version": "1.4.0",
         "online": True, "last_seen_ago_s": 20, "free_disk_bytes": 412316860416},
        {"id": 902, "user_id": 1, "name": "Living room TV", "platform": "linux", "app_version": "1.4.0",
         "group_uid": "tv-living-room", "online": True, "last_seen_ago_s": 5,
         "free_disk_bytes": 96636764160,
         "now_playing": {"title": {"id": 5, "name": "Signal Lane"},
                         "episode": {"id": 502, "season_number": 1, "episode_number": 2, "name": "Call-In"}}},
        {"id": 903, "user_id": 3, "name": "Living room TV", "platform": "linux", "app_version": "1.4.0",
         "group_uid": "tv-living-room", "online": True, "last_seen_ago_s": 5,
         "free_disk_bytes": 96636764160},
        {"id": 904, "user_id": 3, "name": "Sam's laptop", "platform": "windows", "app_version": "1.3.2",
         "online": False, "last_seen_ago_s": 7200, "free_disk_bytes": 21474836480},
        {"id": 905, "user_id": 5, "name": "Juno's desktop", "platform": "linux", "app_version": "1.2.0",
         "last_seen_ago_s": 864000},
        {"id": 906, "user_id": 6, "name": "Old netbook", "platform": "windows", "app_version": "1.1.0",
         "revoked": True, "last_seen_ago_s": 4000000},
    ],
    "device_details": {
        "904": {"latency_ms": 38, "avg_throughput_bps": 6200000, "last_ip": "192.168.1.42",
                "os_version": "Windows 11 23H2",
                "downloads": [{"user": {"id": 3, "username": "sam", "display_name": "Sam"},
                               "title": {"id": 2, "name": "The Quiet Orbit"}, "status": "downloading",
                               "bytes_done": 7340032, "bytes_total": 13631488, "speed_bps": 2202009},
                              {"user": {"id": 3, "username": "sam", "display_name": "Sam"},
                               "title": {"id": 5, "name": "Signal Lane"},
                               "episode": {"season_number": 2, "episode_number": 1}, "status": "queued"}],
                "events": [{"type": "playback_started", "title": {"name": "Signal Lane"}, "at_ago_s": 7300},
                           {"type": "download_started", "title": {"name": "The Quiet Orbit"}, "at_ago_s": 7400},
                           {"type": "signed_in", "at_ago_s": 90000},
                           {"type": "", "at_ago_s": 200000}]},
    },
    "active_downloads": [
        {"user": {"id": 3, "username": "sam", "display_name": "Sam"}, "title": {"id": 2, "name": "The Quiet Orbit"},
         "status": "downloading", "bytes_done": 7340032, "bytes_total": 13631488, "speed_bps": 2202009},
        {"user": {"id": 2, "username": "ada", "display_name": "Ada"}, "title": {"id": 5, "name": "Signal Lane"},
         "episode": {"season_number": 2, "episode_number": 2}, "status": "queued", "bytes_total": 0},
    ],
    "health": {"state": "removals_held", "checked_at_ago_s": 240,
               "message": "3 files went missing from /media/films. They stay in the library until you decide.",
               "held_removal": 3, "unreadable": 1,
               "roots": [{"path": "/media/films", "examples": ["/media/films/Copper Canyon (2017)/copper-canyon.mkv",
                                                              "/media/films/Paper Lanterns (2023)/lanterns.mkv",
                                                              "/media/films/Night Harbor (2021)/extras/trailer.mkv"]}]},
    "checklist": {"items": [{"id": "first_scan", "label": "Scan your library", "done": True},
                            {"id": "invites", "label": "Invite someone", "done": True},
                            {"id": "smtp", "label": "Send invites by e-mail",
                             "detail": "Set up a mail server so invites and resets reach people."},
                            {"id": "opensubtitles_key", "label": "Find subtitles online",
                             "detail": "Add an OpenSubtitles key."}]},
    "app_versions": {"items": [{"platform": "linux", "version": "1.4.0",
                                "devices": [{"name": "Living room TV", "user": {"display_name": "Olive"}},
                                            {"name": "Living room TV", "user": {"display_name": "Sam"}}]},
                               {"platform": "macos", "version": "1.4.0",
                                "devices": [{"name": "Ada's MacBook", "user": {"display_name": "Ada"},
                                             "recent": True, "last_seen_ago_s": 20}]},
                               {"platform": "windows", "version": "1.3.2",
                                "devices": [{"name": "Sam's laptop", "user": {"display_name": "Sam"}}]},
                               {"platform": "linux", "version": "1.2.0", "too_old": True,
                                "devices": [{"name": "Juno's desktop", "user": {"display_name": "Juno Park"},
                                             "recent": False, "last_seen_ago_s": 864000}]}],
                     "old_devices": 1, "min_app": "1.3.0", "grace_ends_at_ago_s": -1209600},
    # The settings page: a cap with its night window, the TMDB key set, the owner asked about usage
    # stats; the logs page: every request a line, so the live tail moves, and two reports sent
    # before (Sam's own, from the diagnostics screen, arrive beside them).
    "settings_patch": {"server_name": "Olive's cinema", "server_icon": "\U0001F37F", "upload_cap_mbps": 40,
                       "uncapped_window": {"start": "01:00", "end": "07:00"}, "tmdb_configured": True,
                       "usage_stats_prompt": True},
    "log_requests": True,
    "log_reports": [{"id": 951, "user_id": 2, "device_name": "Ada's MacBook", "app_version": "1.4.0",
                     "platform": "macos", "file_name": "ombla-diagnostics-20260302-0905.zip",
                     "note": "Subtitles went out of step in the second half", "fixture": "bundle",
                     "created_at": "2026-03-02T09:05:00.000Z"},
                    {"id": 952, "user_id": 5, "file_name": "notes.txt", "fixture": "plain",
                     "created_at": "2026-02-20T18:30:00.000Z"}],
}
# The Integrations and Updates pages' demo records (their own modules keep them).
from . import api_admin_integrations as _integrations, api_admin_server_update as _server_update  # noqa: E402
DEMO_ADMIN.update(_integrations.DEMO, update=_server_update.demo())
# One custom emoji pack and one custom sound pack, their files taken from the app's own assets and
# served under /api/packs/files (api_packs.py).
DEMO_ADMIN["packs"] = {
    "pk-movie-night": {"id": "pk-movie-night", "kind": "emoji", "name": "Movie night", "items": [
        {"id": 9101, "name": "Snack time", "shortcode": "snack_cat", "sort": 0, "asset": "emoji/popcorn_cat.png"},
        {"id": 9102, "name": "Smitten", "shortcode": "smitten", "sort": 1, "asset": "emoji/heart_eyes_tv.png"},
        {"id": 9103, "name": "Sofa", "sort": 2, "asset": "emoji/couch.png"}]},
    "pk-cheers": {"id": "pk-cheers", "kind": "sounds", "name": "Cheers", "items": [
        {"id": 9201, "name": "Bravo", "emoji_icon": "\U0001F44F", "duration_ms": 2400, "sort": 0,
         "asset": "sounds/applause.m4a"},
        {"id": 9202, "name": "Oh no", "duration_ms": 1800, "sort": 1, "asset": "sounds/sad_trombone.m4a"}]},
}
# Requests of the others (the demo's requests list carries them after Olive's): two waiting, one
# failed.
DEMO_OTHER_REQUESTS = [
    {"id": 811, "user_id": 3, "tmdb_id": 9105, "kind": "show", "name": "Tidal Stories", "year": 2023,
     "poster_url": "/art/titles/5/poster.jpg", "status": "pending", "seasons": [1, 3],
     "note": "The one Ada keeps talking about", "created_at": "2026-03-09T18:00:00.000Z"},
    {"id": 812, "user_id": 5, "tmdb_id": 9104, "kind": "movie", "name": "Copper Tide", "year": 2016,
     "poster_url": "/art/titles/4/backdrop.jpg", "status": "pending", "created_at": "2026-03-09T19:00:00.000Z"},
    {"id": 813, "user_id": 3, "tmdb_id": 9102, "kind": "movie", "name": "Tidewater", "year": 2019,
     "poster_url": "/art/titles/3/poster.jpg", "status": "failed", "created_at": "2026-03-01T18:00:00.000Z"},
]


# What admins see of the demo's people beyond their names: a label, invite policies, request
# settings, who invited whom and an account that ends.
DEMO_USER_EXTRAS = {
    3: {"label": "Olive's partner", "email": "sam@example.org", "invite_policy": "ask",
        "request_settings": {"can_request": True, "auto_approve": True}},
    5: {"invited_by": 2, "email": "juno@example.org", "request_settings": {"can_request": False}},
    6: {"invited_by": 2, "expires_at": "2030-06-30T00:00:00.000Z", "invite_policy": "off"},
    7: {"label": "Book club"},
}


def _with_admin(world):
    """Puts the admin panel's demo records and the people's admin-side details into a demo world file."""

    def change(data):
        changed = False
        for u in data.get("users", []):
            extra = DEMO_USER_EXTRAS.get(u.get("id"), {})
            if any(u.get(k) != v for k, v in extra.items()):
                u.update(extra)
                changed = True
        if data.get("admin") != DEMO_ADMIN:
            data["admin"] = DEMO_ADMIN
            changed = True
        return changed

    return _update_world(world, change)


# What Olive's people did lately, her streak with them, and a pack of four pictures to pick an avatar
# from (made beside the library's artwork, so turning them on needs no new media).
DEMO_FEED = [
    {"user_id": 2, "kind": "rated", "title_id": 2, "extra": {"stars": 4.5}, "for": [1, 3]},
    {"user_id": 3, "kind": "finished", "title_id": 5, "episode_id": 502, "extra": {"episodes": 2}, "for": [1, 2]},
    {"user_id": 2, "kind": "listed", "title_id": 3, "for": [1, 3]},
    {"user_id": 3, "kind": "date", "title_id": 1, "extra": {"starts_at": "2030-06-07T19:30:00.000Z"}, "for": [1]},
]
# A 3-week streak not kept yet this week, ending in 47 hours from whenever the server answers, so
# the home page nudges; badges earned and still to come.
DEMO_STREAKS = [{"user_id": 1, "weeks": 3, "best": 6, "this_week": False, "week_ends_in_s": 169200}]
DEMO_BADGES = [
    {"user_id": 1, "id": "first-date", "name": "First date", "description": "Your first film together.",
     "emoji": "\U0001F37F", "earned_at": "2026-02-14T20:00:00.000Z"},
    {"user_id": 1, "id": "popcorn-pals", "name": "Popcorn pals", "description": "Ten films together.",
     "emoji": "\U0001F389", "earned_at": "2026-05-02T21:30:00.000Z"},
    {"user_id": 1, "id": "night-owls", "name": "Night owls", "description": "Five films after midnight.",
     "emoji": "\U0001F989", "progress": {"current": 2, "target": 5}},
    {"user_id": 1, "id": "globetrotters", "name": "Globetrotters", "description": "Films from ten countries.",
     "emoji": "\U0001F30D", "progress": {"current": 7, "target": 10}},
    {"user_id": 1, "id": "marathon", "name": "Marathon", "description": "A whole season in one weekend.",
     "emoji": "\U0001F3C3"},
]
# Olive and Ada watched the second demo film together; Ada has rated it, sealed until Olive does.
DEMO_RATING_GROUPS = [{"title_id": 2, "users": [1, 2]}]
DEMO_RATINGS = [{"title_id": 2, "user_id": 2, "stars": 4.5, "note": "That ending!",
                 "created_at": "2026-05-02T22:10:00.000Z"}]
DEMO_AVATAR_PACKS = [
    {"id": "ap-demo", "name": "Sunsets", "avatars": [{"id": "av-d%d" % i} for i in range(1, 5)]},
]
AVATAR_COLOURS = [("0xff5a36", "0xffb53d"), ("0x3a86ff", "0x6ff0d2"), ("0x8f3aff", "0xff4f9a"),
                  ("0x16324f", "0xe0a458")]


def _with_profile_extras(folder, world):
    """Adds the feed, the streak, the badges and the avatar pack (with its pictures) to a demo world file."""
    pictures = os.path.join(os.path.abspath(folder), "art", "avatar-packs", "ap-demo")
    missing = [i for i in range(1, 5) if not os.path.isfile(os.path.join(pictures, "av-d%d.png" % i))]
    if missing and shutil.which("ffmpeg") is not None:
        gen = Generator(folder)
        for i in missing:
            c0, c1 = AVATAR_COLOURS[i - 1]
            gen.picture("avatar-packs/ap-demo/av-d%d.png" % i, 256, 256, c0, c1, 40 + i)

    def change(data):
        if (data.get("feed") == DEMO_FEED and data.get("streaks") == DEMO_STREAKS
                and data.get("badges") == DEMO_BADGES and data.get("avatar_packs") == DEMO_AVATAR_PACKS
                and data.get("ratings") == DEMO_RATINGS
                and data.get("rating_groups") == DEMO_RATING_GROUPS):
            return False
        data["feed"] = DEMO_FEED
        data["streaks"] = DEMO_STREAKS
        data["badges"] = DEMO_BADGES
        data["ratings"] = DEMO_RATINGS
        data["rating_groups"] = DEMO_RATING_GROUPS
        data["avatar_packs"] = DEMO_AVATAR_PACKS
        return True

    return _update_world(world, change)


# Where the demo's people are: every one shares a city (with its weather) and their downloads with
# their connections; Olive pins the clocks of Ada, Sam and Juno, so her home page shows the group
# strip; Sam is two episodes of Signal Lane ahead of Olive.
DEMO_PLACES = {1: "Zagreb", 2: "London", 3: "New York", 5: "Kolkata", 6: "Lord Howe", 7: "Oslo",
               8: "Tokyo"}
DEMO_DOWNLOADS = {1: [1, 2], 2: [2, 3], 3: [2, 1], 5: [4], 6: [], 7: [], 8: []}
DEMO_CLOCKS = {1: [2, 3, 5]}
# Bedtimes on each person's own wall clock, for tonight's suggestions; and Our List with a film
# everyone wants, one Olive and Ada want and a show only Sam added.
DEMO_BEDTIMES = {1: "23:30", 2: "22:45", 3: "00:30"}
DEMO_WATCHLIST = [{"user_id": 1, "title_id": 5}, {"user_id": 3, "title_id": 5}, {"user_id": 2, "title_id": 5},
                  {"user_id": 3, "title_id": 3}, {"user_id": 1, "title_id": 1}, {"user_id": 2, "title_id": 1}]
DEMO_CATCHUP = [{"title_id": 5, "people": [{"user_id": 1, "last_episode_id": 501},
                                           {"user_id": 3, "last_episode_id": 503}],
                 "behind": 1, "gap": 2, "together_next_episode_id": 502}]


def _with_places(world):
    """Gives the demo's users their cities, downloads and pinned clocks and adds the catch-up item
    to a demo world file; True when it changed."""
    from .api_people import CITIES

    def change(data):
        changed = False
        for u in data.get("users", []):
            city = DEMO_PLACES.get(u["id"])
            if city is None:
                continue
            name, zone, _ = CITIES[city.lower()]
            ids = DEMO_DOWNLOADS.get(u["id"], [])
            want = {"city": name, "timezone": zone,
                    "privacy": {"place": "connections", "downloads": "connections", "online": "connections"},
                    "downloads": {"ready": len(ids), "title_ids": ids}}
            if u["id"] in DEMO_CLOCKS:
                want["widgets"] = {"clock": {"user_ids": DEMO_CLOCKS[u["id"]]}}
            if u["id"] in DEMO_BEDTIMES:
                want["bedtime"] = DEMO_BEDTIMES[u["id"]]
            for k, v in want.items():
                if u.get(k) != v:
                    u[k] = v
                    changed = True
        if data.get("catchup") != DEMO_CATCHUP:
            data["catchup"] = DEMO_CATCHUP
            changed = True
        if data.get("watchlist") != DEMO_WATCHLIST:
            data["watchlist"] = DEMO_WATCHLIST
            changed = True
        return changed

    return _update_world(world, change)


def ensure(folder, log=print):
    # Test servers start side by side on one demo folder: one of them makes or updates the world
    # while the others wait, so none reads a half-made library or replaces a file another is writing.
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, ".ensure.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        return _ensure_locked(folder, log)


def _ensure_locked(folder, log):
    world = _ensure_library(folder, log)
    _with_profile_extras(folder, world)
    _with_requests(world)
    _with_social(world)
    _with_admin(world)  # after the social people, whose admin-side details it adds
    _with_title_talk(world)
    _with_schedule(world)
    _with_admin_library(world)
    _with_together(world)
    _with_places(world)
    _with_dates(world)
    _with_recaps(world)
    _with_keepsakes(world)
    _with_flag(world, "art_widths")
    return world


def _with_flag(world, key):
    """Turns on one of the demo world's computed parts."""

    def change(data):
        if data.get(key) is True:
            return False
        data[key] = True
        return True

    return _update_world(world, change)


def _with_recaps(world):
    """Lets the demo world compute the recaps of this year and the last from its library."""
    return _with_flag(world, "recap_demo")


def _with_keepsakes(world):
    """Lets the demo world make a year of shared nights from its users and titles."""
    return _with_flag(world, "keepsake_demo")


# From everyone ready to a demo session's first start: long enough for the start's intro, which
# plays from 7.5 s to 3 s before it.
DEMO_TOGETHER_START_MS = 10000


def _with_together(world):
    def change(data):
        server = data.setdefault("server", {})
        if server.get("together_start_ms") == DEMO_TOGETHER_START_MS:
            return False
        server["together_start_ms"] = DEMO_TOGETHER_START_MS
        return True

    return _update_world(world, change)


def _ensure_library(folder, log=print):
    """Make the demo library in folder unless it is there already; returns the path of world.json."""
    world = os.path.join(os.path.abspath(folder), "world.json")
    try:
        with open(world, "r", encoding="utf-8") as f:
            data = json.load(f)
        base = os.path.dirname(world)
        if data.get("demo_version") == DEMO_VERSION and all(
                os.path.isfile(os.path.join(base, m["path"])) for m in data.get("media", [])):
            return world
    except (OSError, ValueError):
        pass
    if shutil.which("ffmpeg") is None:
        raise RuntimeError("--demo needs ffmpeg on the PATH")
    log("generating the demo library in %s ..." % folder)
    data = Generator(folder).run()
    tmp = world + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(data, f, indent=1, ensure_ascii=False)
    os.replace(tmp, world)
    return world


# Olive's movie dates, in minutes after the server loads its world so the demo always has one ahead:
# Sam's invitation waiting for her answer, her confirmed night of three films with Sam, a date Ada
# declined, and one Ada planned with Sam alone.
DEMO_DATES = [
    {"id": 601, "created_by": 3, "title_id": 1, "starts_in_min": 120, "guests": [{"user_id": 1}],
     "note": "popcorn at 8"},
    {"id": 602, "created_by": 1, "title_id": 2, "starts_in_min": 1500, "status": "confirmed",
     "guests": [{"user_id": 3, "response": "yes"}],
     "items": [{"id": 6021, "title_id": 2, "break_min": 15, "downloaded_by": [1, 3]},
               {"id": 6022, "title_id": 3, "break_min": 10, "downloaded_by": [1]},
               {"id": 6023, "title_id": 4, "break_min": 10}]},
    {"id": 603, "created_by": 1, "title_id": 1, "starts_in_min": 2900, "status": "declined",
     "guests": [{"user_id": 2, "response": "no"}]},
    {"id": 604, "created_by": 2, "title_id": 3, "starts_in_min": 400, "guests": [{"user_id": 3}]},
]


def _with_dates(world):
    """Puts the movie dates into a demo world file made before them; True when it changed."""

    def change(data):
        if data.get("dates") == DEMO_DATES:
            return False
        data["dates"] = DEMO_DATES
        return True

    return _update_world(world, change)

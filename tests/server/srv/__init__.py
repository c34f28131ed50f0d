"""Ombla test server: the server side of the HTTP JSON API for tests and demos.

Python 3 standard library only. Not part of the app; it shares no code with it.
"""

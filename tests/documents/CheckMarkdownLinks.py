#!/usr/bin/python3
"""Checks the Markdown files of the tree ROOT: every relative link and image must name a file of
the tree (or a folder that holds one), and a link to a heading (#...) a heading of the Markdown
file it names, spelt as GitHub spells its anchors. Prints each that does not, as FILE:LINE: TARGET:
WHAT IS WRONG, and fails when there is one.

The files of the tree are those git sees in ROOT (tracked and new ones, none that .gitignore
names), as the packages take them, so a link into a build tree fails; where ROOT is not the top of
a git work tree, every file under it.
    CheckMarkdownLinks.py ROOT
"""

import html.parser
import os
import posixpath
import re
import subprocess
import sys
import urllib.parse

import markdown


def tree_files(root):
    """The paths, relative to ROOT and with /, of the files of the tree."""
    try:
        top = subprocess.run(['git', '-C', root, 'rev-parse', '--show-toplevel'], check=True,
                             capture_output=True, text=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        top = None
    if top and os.path.samefile(top, root):
        listed = subprocess.run(['git', '-C', root, 'ls-files', '-z', '--cached', '--others',
                                 '--exclude-standard'], check=True, capture_output=True).stdout
        # A tracked file deleted from the work tree is no longer there to read.
        return {path for path in listed.decode().split('\0')
                if path and os.path.isfile(os.path.join(root, path))}
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, '/'))
    return found


class Page(html.parser.HTMLParser):
    """A Markdown file rendered: the targets of its links and images, and its headings' anchors."""

    def __init__(self, text):
        super().__init__()
        self.targets = []
        self.anchors = set()
        self._heading = None
        self.feed(markdown.markdown(text, extensions=['tables', 'fenced_code']))

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        if tag == 'a' and attributes.get('href') is not None:
            self.targets.append(attributes['href'])
        elif tag == 'img' and attributes.get('src') is not None:
            self.targets.append(attributes['src'])
        elif re.fullmatch(r'h[1-6]', tag):
            self._heading = []
        if attributes.get('id'):
            self.anchors.add(attributes['id'])
        if tag == 'a' and attributes.get('name'):
            self.anchors.add(attributes['name'])

    def handle_data(self, data):
        if self._heading is not None:
            self._heading.append(data)

    def handle_endtag(self, tag):
        if re.fullmatch(r'h[1-6]', tag) and self._heading is not None:
            self.anchors.add(self._unique(github_anchor(''.join(self._heading))))
            self._heading = None

    def _unique(self, anchor):
        # GitHub numbers the anchors of headings of the same text: name, name-1, name-2...
        candidate, number = anchor, 0
        while candidate in self.anchors:
            number += 1
            candidate = f'{anchor}-{number}'
        return candidate


def github_anchor(heading):
    """The anchor GitHub gives a heading: in lower case, without punctuation, spaces as hyphens."""
    return re.sub(r'[^\w\- ]', '', heading.strip().lower()).replace(' ', '-')


def line_of(text, target):
    """The number of the first line of TEXT that holds TARGET, for the message."""
    for number, line in enumerate(text.splitlines(), start=1):
        if target in line:
            return number
    return 0


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    root = sys.argv[1]
    files = tree_files(root)
    folders = {posixpath.dirname(path) for path in files}
    folders |= {'/'.join(folder.split('/')[:n]) for folder in folders
                for n in range(1, folder.count('/') + 1)}
    pages = {}

    def page(path):
        if path not in pages:
            with open(os.path.join(root, path), encoding='utf-8') as source:
                text = source.read()
            pages[path] = (text, Page(text))
        return pages[path]

    markdown_files = sorted(path for path in files if path.endswith('.md'))
    if not markdown_files:
        sys.exit(f'{root}: no Markdown file')
    faults = []
    for path in markdown_files:
        text, rendered = page(path)
        for target in rendered.targets:
            parts = urllib.parse.urlsplit(target)
            if parts.scheme or parts.netloc:
                continue  # a web address: not a file of the tree
            name = urllib.parse.unquote(parts.path)
            if name.startswith('/'):
                linked = posixpath.normpath(name.lstrip('/'))
            elif name:
                linked = posixpath.normpath(posixpath.join(posixpath.dirname(path), name))
            else:
                linked = path
            where = f'{path}:{line_of(text, target)}: {target}'
            if linked.startswith('../') or linked == '..':
                faults.append(f'{where}: outside the tree')
            elif linked not in files and linked.rstrip('/') not in folders:
                faults.append(f'{where}: no such file in the tree')
            elif parts.fragment and linked.endswith('.md'):
                anchor = urllib.parse.unquote(parts.fragment)
                if anchor not in page(linked)[1].anchors:
                    faults.append(f'{where}: no heading #{anchor} in {linked}')
    for fault in faults:
        print(fault)
    if faults:
        sys.exit(1)
    print(f'{len(markdown_files)} Markdown files: every relative link and image names a file of '
          'the tree')


if __name__ == '__main__':
    main()

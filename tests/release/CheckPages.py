#!/usr/bin/python3
"""Loads the release's pages, BASE_URL/index.html and BASE_URL/en/index.html, in a headless
Chromium at the width of a phone and of a desktop, and fails naming each fault it finds: a page
wider than the window (so that it scrolls sideways), a picture that does not load, a request to
another host than BASE_URL's or one that fails, a file of the release that the page does not link
(every file that SHA256SUMS lists, with SHA256SUMS and its signature, but the pages and what they
load; the repository's files by a link to its folder, debian/; and every file that the newest
version folder's SHA256SUMS lists, of the folders X.Y.Z/ that the page links), a link under
BASE_URL that does not answer (a folder without a page of its own, say), and a page that does not
link the other. A full-page screenshot of each page at each width is kept in SCREENSHOT_DIR.
    CheckPages.py [--certificate PEM]... BASE_URL SCREENSHOT_DIR
--certificate trusts, by its key, an https server's certificate in file PEM, or one of the chain
it sends (of a throwaway CA, say), so that no CA need be added to the system or to Chromium.
"""

import argparse
import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service

WIDTHS = [390, 1280]
HEIGHT = 800
PAGES = {'index.html': 'ru', 'en/index.html': 'en'}
CHROMIUMS_OWN = {'chrome', 'chrome-untrusted', 'devtools', 'about', 'data'}
OTHER_PAGE = {'index.html': ['en/index.html', 'en/'], 'en/index.html': ['index.html', '']}


def spki_hash(certificate):
    """The base64 SHA-256 of the certificate's public key, as Chromium's
    --ignore-certificate-errors-spki-list takes it."""
    key = subprocess.run(['openssl', 'x509', '-in', certificate, '-noout', '-pubkey'],
                         check=True, capture_output=True).stdout
    der = subprocess.run(['openssl', 'pkey', '-pubin', '-outform', 'der'], input=key,
                         check=True, capture_output=True).stdout
    digest = subprocess.run(['openssl', 'dgst', '-sha256', '-binary'], input=der, check=True,
                            capture_output=True).stdout
    return base64.b64encode(digest).decode()


def start_chromium(profile, log, certificates):
    chromium, driver = shutil.which('chromium'), shutil.which('chromedriver')
    if not chromium or not driver:
        sys.exit('CheckPages: no chromium or chromedriver on the PATH '
                 '(tools/dev/install-deps tests installs them)')
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for argument in ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                     '--disable-background-networking', '--disable-component-update',
                     '--disable-sync', '--hide-scrollbars', f'--user-data-dir={profile}']:
        options.add_argument(argument)
    # Chromium's sandbox refuses to run as root; as anyone else it stays on.
    if os.geteuid() == 0:
        options.add_argument('--no-sandbox')
    if certificates:
        hashes = ','.join(spki_hash(certificate) for certificate in certificates)
        options.add_argument(f'--ignore-certificate-errors-spki-list={hashes}')
    options.set_capability('goog:loggingPrefs', {'performance': 'ALL'})
    try:
        browser = webdriver.Chrome(service=Service(driver, service_args=[f'--log-path={log}']),
                                   options=options)
    except WebDriverException as error:
        with open(log, encoding='utf-8', errors='replace') as text:
            sys.stderr.write(text.read()[-4000:])
        sys.exit(f'CheckPages: Chromium did not start: {error.msg}')
    browser.set_page_load_timeout(60)
    browser.set_script_timeout(60)
    return browser


def network(browser):
    """The requests since the last call, by id: the address, the status of the answer, and the
    error of one that failed."""
    requests = {}
    for entry in browser.get_log('performance'):
        logged = json.loads(entry['message'])
        # Chromium's own pages at its start log into the same log, from targets of their own.
        if logged.get('webview') != browser.current_window_handle:
            continue
        message = logged['message']
        params = message.get('params', {})
        if message['method'] == 'Network.requestWillBeSent':
            # Chromium's own pages, such as the new tab it opens at its start, request its own
            # resources: only those of the pages checked count.
            if urllib.parse.urlsplit(params.get('documentURL', '')).scheme in CHROMIUMS_OWN:
                continue
            requests.setdefault(params['requestId'], {})['url'] = params['request']['url']
        elif message['method'] == 'Network.responseReceived':
            requests.setdefault(params['requestId'], {})['status'] = params['response']['status']
        elif message['method'] == 'Network.loadingFailed':
            requests.setdefault(params['requestId'], {})['error'] = params['errorText']
    return [request for request in requests.values() if 'url' in request]


def release_files(browser, base, folder=''):
    """The files the page must link: those that FOLDER's SHA256SUMS lists, fetched by the page
    itself, and SHA256SUMS and its signature, under FOLDER."""
    answer = browser.execute_async_script(
        'const done = arguments[arguments.length - 1];'
        'fetch(arguments[0]).then(r => r.text().then(t => done([r.status, t])),'
        ' e => done([0, String(e)]));', base + folder + 'SHA256SUMS')
    if answer[0] == 0:
        sys.exit(f'CheckPages: {base}SHA256SUMS could not be fetched ({answer[1][:200]}); over '
                 'https, is the server\'s certificate given with --certificate?')
    if answer[0] != 200:
        sys.exit(f'CheckPages: {base}SHA256SUMS answered {answer[0]}: {answer[1][:200]}')
    files = [folder + 'SHA256SUMS', folder + 'SHA256SUMS.asc']
    for line in answer[1].splitlines():
        if line.strip():
            files.append(folder + line.split(None, 1)[1].lstrip('*'))
    return files


def version_key(folder):
    return tuple(int(part) for part in folder.rstrip('/').split('.'))


def unanswered(browser, addresses):
    """The addresses of ADDRESSES that answer with an error, or not at all, with what they
    answered: fetched by the page itself."""
    answers = browser.execute_async_script(
        'const done = arguments[arguments.length - 1];'
        'Promise.all(arguments[0].map(a => fetch(a, {method: "HEAD"})'
        '.then(r => [a, r.status], e => [a, String(e)]))).then(done);', sorted(addresses))
    return [(address, status) for address, status in answers
            if not isinstance(status, int) or status >= 400]


def check_page(browser, base, page, width, screenshots):
    """The faults of PAGE at WIDTH; saves its screenshot."""
    faults = []
    host = urllib.parse.urlsplit(base).netloc
    browser.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
        'width': width, 'height': HEIGHT, 'deviceScaleFactor': 1, 'mobile': False})
    browser.get(base + page)
    where = f'{page} at {width} px'

    inner, client, scroll = browser.execute_script(
        'const top = document.documentElement;'
        'return [window.innerWidth, top.clientWidth, top.scrollWidth];')
    if inner != width:
        faults.append(f'{where}: the window is {inner} px wide, not {width}')
    if scroll > client:
        faults.append(f'{where}: the page is {scroll} px wide, wider than the window '
                      f'({client} px): it scrolls sideways')

    pictures = browser.execute_script(
        'return Array.from(document.images, i => [i.src, i.complete && i.naturalWidth > 0]);')
    if not pictures:
        faults.append(f'{where}: no picture')
    for source, loaded in pictures:
        if not loaded:
            faults.append(f'{where}: picture {source} not loaded')

    for request in network(browser):
        parts = urllib.parse.urlsplit(request['url'])
        if parts.netloc != host or parts.scheme not in ('http', 'https'):
            faults.append(f'{where}: a request to another address: {request["url"]}')
        elif request.get('error'):
            faults.append(f'{where}: {request["url"]} failed: {request["error"]}')
        elif request.get('status', 0) >= 400:
            faults.append(f'{where}: {request["url"]} answered {request["status"]}')

    links, used = browser.execute_script(
        'return [Array.from(document.links, a => a.href),'
        ' Array.from(document.querySelectorAll("img, link[rel~=stylesheet], link[rel~=icon]"),'
        ' e => e.src || e.href)];')
    linked, used = ({urllib.parse.unquote(address[len(base):].split('#')[0])
                     for address in addresses if address.startswith(base)}
                    for addresses in (links, used))
    if not any(other in linked for other in OTHER_PAGE[page]):
        faults.append(f'{page}: no link to the other page, {base}{OTHER_PAGE[page][0]}')
    wanted = set()
    folders = sorted((name for name in linked if re.fullmatch(r'\d+(\.\d+)+/', name)),
                     key=version_key)
    newest = release_files(browser, base, folders[-1]) if folders else []
    for name in release_files(browser, base) + newest:
        if name in PAGES or name in used or (folders and name == folders[-1] + 'index.html'):
            continue
        wanted.add('debian/' if name.startswith('debian/') else name)
    for name in sorted(wanted - linked):
        faults.append(f'{page}: no link to {name}')
    for address, status in unanswered(browser, {address.split('#')[0] for address in links
                                                if address.startswith(base)}):
        faults.append(f'{page}: the link {address} answers {status}')
    # The requests of those fetches are the check's own, not the page's.
    network(browser)

    height = browser.execute_script('return document.documentElement.scrollHeight;')
    browser.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
        'width': width, 'height': max(height, HEIGHT), 'deviceScaleFactor': 1, 'mobile': False})
    shot = browser.execute_cdp_cmd('Page.captureScreenshot', {'format': 'png'})
    with open(os.path.join(screenshots, f'{PAGES[page]}-{width}.png'), 'wb') as picture:
        picture.write(base64.b64decode(shot['data']))
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument('--certificate', action='append', default=[],
                        help="a certificate of the server's chain, to trust by its key")
    parser.add_argument('base_url')
    parser.add_argument('screenshot_dir')
    arguments = parser.parse_args()
    base = arguments.base_url if arguments.base_url.endswith('/') else arguments.base_url + '/'
    os.makedirs(arguments.screenshot_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as profile:
        log = os.path.join(profile, 'chromedriver.log')
        browser = start_chromium(os.path.join(profile, 'profile'), log, arguments.certificate)
        try:
            faults = []
            for page in PAGES:
                for width in WIDTHS:
                    # The links do not depend on the width: each is named once.
                    faults += [fault for fault in
                               check_page(browser, base, page, width, arguments.screenshot_dir)
                               if fault not in faults]
        finally:
            browser.quit()
    for fault in faults:
        print(f'FAIL: {fault}')
    if faults:
        sys.exit(1)
    print(f'{base}: both pages at {" and ".join(map(str, WIDTHS))} px fit the window, show '
          f'their pictures, link every file and each other, and load nothing from elsewhere; '
          f'screenshots in {arguments.screenshot_dir}')


if __name__ == '__main__':
    main()

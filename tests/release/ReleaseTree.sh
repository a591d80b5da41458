# shellcheck shell=bash
# The tree that a release test releases from: make release refuses a work tree with changes or
# untracked files, and the tests check the tree as it is, changes and all. Sourced by the tests,
# not run.
# committed_copy SOURCE COPY: copies the files of the tree SOURCE as git sees them (tracked and new
# ones, none that .gitignore names; in an unpacked source tarball, all but dist/ and the build
# trees) to COPY, and commits them there, in a repository of its own,
# at the time of SOURCE's last commit (the time the packages were built with), so that COPY's
# HEAD is the tree tested; COPY's build-cache/ is SOURCE's, and its dist/ a copy of SOURCE's with
# the source tarball of COPY's commit (copy_tarball), which make release requires.
# copy_tarball COPY: writes the source tarball of COPY's HEAD into COPY's dist/, again after a
# change committed there.
committed_copy() {
    local time
    mkdir -p "$2"
    if git -C "$1" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
        (cd "$1" && git ls-files -z --cached --others --exclude-standard --deduplicate |
            tar --null --files-from=- --ignore-failed-read -cf -) | tar -xf - -C "$2"
    else
        tar -C "$1" --exclude=./dist --exclude='./build*' -cf - . | tar -xf - -C "$2"
    fi
    time=$(git -C "$1" log -1 --format=%ct 2>/dev/null || date +%s)
    git -C "$2" init -q
    git -C "$2" add -A
    commit_at "$2" "$time" -m "the tree tested"
    # The links, which .gitignore's folders /dist/ and /build*/ are not, are no files of the tree.
    printf '/dist\n/build-cache\n' >> "$2/.git/info/exclude"
    mkdir "$2/dist"
    cp -a "$1/dist/." "$2/dist/"
    [ ! -d "$1/build-cache" ] || ln -s "$1/build-cache" "$2/build-cache"
    copy_tarball "$2"
}
# commit_at TREE TIME [ARGUMENT...]: commits every change of TREE at TIME (seconds since the epoch),
# with git commit's further ARGUMENTs.
commit_at() {
    GIT_AUTHOR_DATE="@$2" GIT_COMMITTER_DATE="@$2" git -C "$1" -c user.name=primecheck \
        -c user.email=test@example.invalid commit -q -a "${@:3}"
}
copy_tarball() {
    local version
    version=$(sed -n 's/^project(primecheck VERSION \([0-9.]*\).*/\1/p' "$1/CMakeLists.txt")
    "$1/tools/packages/source-tarball" "$1/dist/primecheck-$version.tar.xz"
}

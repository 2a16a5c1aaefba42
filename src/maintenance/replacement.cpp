/*
 * Builds what a replacement after program end needs: the shell helper's text, its argument vector,
 * and the tab-separated note of staged files that a later update check reads back. helperArguments
 * must lay out its strings in the order the script's loop consumes them: pid, count, one triple
 * per file, then the program and its arguments. writePending and readPending share a five-field
 * line in the field order of Replacement. UpdateOnExit only holds the helper and its arguments
 * until launch starts them.
 */
#include "maintenance/replacement.h"

#include "maintenance/files.h"
#include "platform/shell.h"

namespace palvorin::maintenance {

namespace fs = std::filesystem;

// The script polls /proc/PID/stat every 0.2 s and treats a missing file or a Z or X state as the
// process having ended. A staged file that is missing or has a different hash is deleted and
// skipped. A target is replaced only after a .bak link or copy of it exists. All messages go to
// ExeAusfuehren.log beside the script, and exec then replaces the shell with the program.
std::string helperScript() {
    return R"SH(#!/bin/sh
# Live update of the station: puts the verified new program files in place
# once the old program has ended and starts the program again.
# Arguments: PID COUNT {TARGET STAGED SHA256}... PROGRAM [ARG...]
pid=$1
count=$2
shift 2
log="$(dirname -- "$0")/ExeAusfuehren.log"

running() {
    state=$(sed -e 's/^.*) //' -e 's/ .*//' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

while running "$pid"; do sleep 0.2; done

{
    while [ "$count" -gt 0 ]; do
        target=$1 staged=$2 sum=$3
        shift 3
        count=$((count - 1))
        if [ ! -f "$staged" ] || [ "$(sha256sum < "$staged" | cut -d ' ' -f 1)" != "$sum" ]; then
            echo "$(date '+%d.%m.%Y %H:%M:%S') $staged fehlt oder stimmt nicht mit dem Manifest ueberein: nicht installiert"
            rm -f -- "$staged"
            continue
        fi
        if [ -e "$target" ]; then
            rm -f -- "$target.bak"
            ln -- "$target" "$target.bak" 2>/dev/null || cp -p -- "$target" "$target.bak" || {
                echo "$(date '+%d.%m.%Y %H:%M:%S') $target.bak nicht angelegt: $target bleibt"
                continue
            }
        fi
        if mv -f -- "$staged" "$target"; then
            echo "$(date '+%d.%m.%Y %H:%M:%S') $target ersetzt, vorige Datei in $target.bak"
        else
            echo "$(date '+%d.%m.%Y %H:%M:%S') $target nicht ersetzt"
        fi
    done
} >>"$log" 2>&1

exec "$@"
)SH";
}

std::vector<std::string> helperArguments(pid_t pid, const fs::path& dir, const std::vector<Replacement>& files,
                                         const fs::path& program, const std::vector<std::string>& programArgs) {
    // Example: pid 4711 with two files gives "4711", "2", then target, staged and hash for each,
    // so the script knows how many triples to shift before PROGRAM.
    std::vector<std::string> args{std::to_string(pid), std::to_string(files.size())};
    for (const auto& f : files) {
        args.push_back((dir / f.target).string());
        args.push_back((dir / f.staged).string());
        args.push_back(f.sha256);
    }
    args.push_back(program.string());
    args.insert(args.end(), programArgs.begin(), programArgs.end());
    return args;
}

void writePending(const fs::path& dir, const std::vector<Replacement>& files) {
    std::string text;
    for (const auto& f : files)
        text += f.table + "\t" + f.version + "\t" + f.sha256 + "\t" + f.target + "\t" + f.staged + "\n";
    writeFileAtomically(dir / kPendingFile, text);
}

std::vector<Replacement> readPending(const fs::path& dir) {
    std::vector<Replacement> out;
    std::string text;
    try {
        text = readWholeFile(dir / kPendingFile);
    } catch (const fs::filesystem_error&) {
        return out;
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        // A last line without a trailing newline still counts; pos then moves past the end and the
        // loop stops.
        if (nl == std::string::npos) nl = text.size();
        const std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        std::vector<std::string> f;
        std::size_t start = 0;
        for (;;) {
            const auto tab = line.find('\t', start);
            f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        // Only lines with exactly five fields become entries. An empty line yields one field and,
        // like any other malformed line, is ignored without an error.
        if (f.size() == 5) out.push_back({f[0], f[1], f[2], f[3], f[4]});
    }
    return out;
}

void UpdateOnExit::set(fs::path helper, std::vector<std::string> args) {
    helper_ = std::move(helper);
    args_ = std::move(args);
}

pid_t UpdateOnExit::launch() const {
    // Returns -1 without starting anything when set was never called with a non-empty helper.
    if (!isSet()) return -1;
    return platform::startScript(helper_, args_);
}

}  // namespace palvorin::maintenance

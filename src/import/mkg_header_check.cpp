// Header check of the sample import (with ADISEND "J"): files without a
// sound frame of headers, farm records and one "ZN" go to "\fehler".
#include <algorithm>

#include "import/mkg_run.h"
#include "platform/codec.h"

namespace palvorin::import {

// Runs only when ADISEND is "J" and after the direct export, so files passed on as exports are no
// longer in the journal's InWork list.
void MkgRun::headerCheck() {
    for (const auto& file : workFiles()) {
        const ReadResult r = readAll(file);
        // Files that cannot be opened or read stay in "\work" unjudged here.
        if (r.openError || r.readError) continue;  // the reading step reports it
        const auto lines = platform::splitLinesAnyEnd(r.bytes);
        std::vector<std::string_view> findings;
        // add() keeps a finding once even when many lines raise it; the count findings further
        // down are pushed directly.
        auto add = [&](std::string_view f) {
            if (std::find(findings.begin(), findings.end(), f) == findings.end()) findings.push_back(f);
        };
        bool coded = false;
        int farms = 0, headers = 0, closings = 0;
        // Scanning stops after a second "ZN", which is enough to report ClosingCount.
        for (std::size_t i = 0; i < lines.size() && closings < 2; ++i) {
            const std::string& line = lines[i];
            // A first line not starting with 'C' or 'D' sets coded, which suppresses the header
            // and farm count findings below.
            if (i == 0 && !(!line.empty() && (line[0] == 'C' || line[0] == 'D'))) add(mkg_text::BadStart), coded = true;
            if (line.empty()) break;
            // A line starting with a byte below '0' ends the scan with AfterClose.
            if (static_cast<unsigned char>(line[0]) < '0') {
                add(mkg_text::AfterClose);
                coded = true;
                break;
            }
            if (adis::startsWith(line, "VN880001")) ++farms;
            if (adis::startsWith(line, "VH990001")) {
                ++headers;
                // The year checks run only when adrYearOf finds a year in the header line; the
                // database lookup behind dictionaryYearOk is made once per run.
                if (const auto year = adis::adrYearOf(line)) {
                    if (year->agroTooOld()) add(mkg_text::AgroMismatch), coded = true;
                    if (!dictionaryYearOk()) add(mkg_text::YearUndefined), coded = true;
                }
            }
            if (adis::startsWith(line, "ZN")) ++closings;
        }
        if (!coded) {
            // E.g. two "VH990001" headers with one "VN880001" farm record give HeaderCount.
            if (headers != farms) findings.push_back(mkg_text::HeaderCount);
            if (headers == 0) findings.push_back(mkg_text::HeaderMissing);
            if (farms == 0) findings.push_back(mkg_text::FarmMissing);
        }
        // The closing checks apply even when coded was set.
        if (closings == 0) findings.push_back(mkg_text::ClosingMissing);
        else if (closings > 1) findings.push_back(mkg_text::ClosingCount);
        if (findings.empty()) continue;
        // Every finding is logged under the file name, and the file moves to "\fehler" or is
        // skipped for this run.
        reject(file, findings, file.filename().string());
    }
    counters();
}

}  // namespace palvorin::import

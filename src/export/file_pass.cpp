// The ordered pass that writes the export files from work_export.
#include "export/file_pass.h"

#include <algorithm>
#include <optional>

#include "db/literal.h"
#include "foundation/startup.h"
#include "foundation/text.h"
#include "import/adis.h"
#include "platform/codec.h"

namespace palvorin::exporting {

namespace fs = std::filesystem;
using foundation::LogEntry;

namespace {

constexpr int kLogKind = 2;

// Lines shorter than two characters are also skipped. Otherwise only the prefix decides: "VH" or
// "DH" lines are skipped, while other lines starting with V or D are kept.
bool isClosingOrHeader(std::string_view line) {
    if (line.size() < 2) return true;
    const std::string_view two = line.substr(0, 2);
    return two == "ZN" || two == "EN" || two == "TN" || two == "DH" || two == "VH";
}

// One file of a kind while it is written.
struct OpenFile {
    std::unique_ptr<OutFile> out;
    fs::path target;
    std::string name;
    std::int64_t block = 0;
    // A slot counts as open while it holds an OutFile. closeFile resets it, so the same slot
    // serves the next target.
    bool open() const { return out != nullptr; }
};

// Walks the work_export rows once, in index order, feeding three file slots (collective, internal,
// farm). art_ holds the kind of the previous row, current_ the block being written, and last_ the
// last farm value line. last_ names the buffer files and fills the section log entries. One
// instance serves one run.
class Pass {
public:
    Pass(db::Connection& db, FileOps& ops, Staging& staging, const PassInput& in)
        : db_(db), ops_(ops), staging_(staging), in_(in) {
        // Both collective names share the customer-number part and the export number. For a part
        // "123" and export 7, they are LH_123_7.ads and LHI_123_7.ads.
        const std::string kd = fileNamePart(in.settings.kdnr);
        const std::string nr = std::to_string(in.exportNr);
        result_.collectiveName = "LH_" + kd + "_" + nr + ".ads";
        result_.internalName = "LHI_" + kd + "_" + nr + ".ads";
        // These two lines head every file opened through openFile.
        header_ = {import::adis::headerDefinitionLine(),
                   import::adis::headerValueLine(in.date, in.time, foundation::kVersion)};
    }

    // prefetch must run before the stream, because line() consults blockIds_ and readBuffer
    // consults finishedFarm_. The archive copies come after every file is closed, since they copy
    // the staged targets.
    PassResult run() {
        prefetch();
        // In the order of the index: the rows stream out as they are found,
        // without sorting the whole table first.
        db_.stream(
            "select sort_art, sort_block, sort_edvnr, sort_satzart, sort_enti, mkg_id, msc_id, bs_child, ae_child, "
            "prkna, daten \n from work_export force index (ix_export_order)\n order by sort_art, sort_bs_ae, sort_block, "
            "sort_enti, sort_satzart, sort_oma",
            [this](const db::StreamRow& r) { line(r); });
        // A section is only ended inside the stream when the kind changes, so the last kind is
        // ended here. With no rows, art_ stays empty and no file is written.
        if (art_) endSection(*art_);
        // The internal file is opened together with the collective one. When no kind 11 row
        // followed, it holds only its header and is ended here.
        if (internal_.open()) {
            internal_.out->line("ZN");
            closeFile(internal_);
        }
        archiveCopies();
        queryFile();
        // result_ is moved out, so run is meant to be called once per Pass.
        return std::move(result_);
    }

private:
    struct Line {
        int art = 0;
        std::int64_t block = 0;
        std::int64_t edvnr = 0;
        int satzart = 0;
        int enti = 0;
        std::string mkgId, mscId, bs, ae, prkna;
        std::string bytes;  // cp1252, null marks turned into blanks
    };

    // ---- before the walk ----

    void prefetch() {
        // The condition of taking buffer files does not change during the pass.
        finishedFarm_ = !db_.query("select * from work_betriebe a, paramverarb b, work_batch_neu c\n"
                                   " where c.status_betr=0 and a.edvnr=c.edvnr and c.zeile1=1 limit 1")
                             .empty();
        // The sample id of a farm whose last line carries none: every sample row
        // of a block was read from the same file, so any of them names it.
        const auto ids = db_.query(
            "select block, max(blockid) from work_mkg\n where flnr>0 and block in (select sort_block from work_export "
            "where sort_enti=1)\n group by block");
        for (const auto& r : ids.rows()) blockIds_[r[0].toInt()] = r[1].str();
    }

    // ---- the walk ----

    void line(const db::StreamRow& r) {
        // Column numbers follow the select list: 0 is sort_art and 10 is daten.
        Line l;
        l.art = int(r.toInt(0));
        l.block = r.toInt(1);
        l.edvnr = r.toInt(2);
        l.satzart = int(r.toInt(3));
        l.enti = int(r.toInt(4));
        l.mkgId = r.str(5);
        l.mscId = r.str(6);
        l.bs = r.str(7);
        l.ae = r.str(8);
        l.prkna = r.str(9);
        l.bytes = lineBytes(l, r.view(10));

        // Collective and internal files are opened only when the very first row is kind 10.
        // current_ is reset to the new block on a change of kind, so the next kind's first line is
        // not taken for a change of farm.
        if (!art_) {
            // The first line decides whether there are collective files.
            if (l.art == kind::Collective) openCollectives(l.block);
        } else if (*art_ != l.art) {
            endSection(*art_);
            current_ = l.block;
        }
        art_ = l.art;

        switch (l.art) {
        case kind::Collective: collectiveLine(collective_, l); break;
        case kind::Internal: collectiveLine(internal_, l); break;
        case kind::FarmFile:
        case kind::FollowUp: farmLine(l); break;
        default: break;
        }
        // Only farm value lines (satzart 2) update last_, and only after the line has been routed.
        // The routing functions therefore still see the previous farm in last_. A row without an
        // mkg id gets the prefetched id of its block.
        if (l.satzart == 2) {
            last_.mkgId = l.mkgId.empty() ? blockIdOf(l.block) : l.mkgId;
            last_.mscId = l.mscId;
            last_.edvnr = l.edvnr;
            last_.block = l.block;
        }
    }

    // An unknown block gives an empty id, and with an empty id readBuffer takes no buffer.
    std::string blockIdOf(std::int64_t block) const {
        const auto it = blockIds_.find(block);
        return it == blockIds_.end() ? std::string() : it->second;
    }

    // The line as cp1252 bytes. An item whose expression gave NULL is written
    // as blanks of its width and reported once per item.
    std::string lineBytes(const Line& l, std::string_view daten) {
        // Positions are byte offsets in the converted cp1252 line, and they are passed to itemAt
        // as such.
        std::string bytes = platform::utf8ToCp1252(daten);
        for (std::size_t i = bytes.find(kNullMark); i != std::string::npos; i = bytes.find(kNullMark, i + 1)) {
            bytes[i] = ' ';
            // Null marks in lines other than value lines are blanked without a log entry.
            if (l.satzart != 2) continue;
            const ExportItem* item = in_.dictionary.itemAt(l.enti, i);
            const std::string entity = ExportDictionary::entityOfKey(l.enti);
            // Without a dictionary item at that offset, the 1-based column is used instead, so
            // offset 14 gives "15". Because of the "entity/item" key, each item of each entity is
            // logged at most once per run, however many lines carry it.
            const std::string key = entity + "/" + (item ? item->item : std::to_string(i + 1));
            if (!nullItems_.insert(key).second) continue;
            result_.log.push_back({kLogKind, 250, l.block, entity, item ? item->item : std::to_string(i + 1),
                                   item ? item->alias : std::string(), "Feld ohne Wert, mit Leerzeichen geschrieben"});
        }
        return bytes;
    }

    // ---- kinds 10 and 11 ----

    void openCollectives(std::int64_t block) {
        // current_ starts at the first block, so the first line does not trigger a "TN" separator.
        current_ = block;
        collective_.target = in_.folders.qob / result_.collectiveName;
        collective_.name = in_.folders.logName("qob", result_.collectiveName);
        openFile(collective_);
        if (!in_.settings.internalOutput) return;
        internal_.target = in_.folders.internal / result_.internalName;
        internal_.name = in_.folders.logName("intern", result_.internalName);
        try {
            openFile(internal_);
        } catch (const FileError& e) {
            // Only a failure to create the file falls back to the export root. Any other
            // FileError, or a failure on the fallback itself, ends the pass.
            if (e.operation() != "Rewrite") throw;
            // The intern folder cannot take it: keep it in the export root,
            // never in the folder the data centre collects from.
            const fs::path kept = in_.folders.root / result_.internalName;
            result_.messages.push_back("Copy LHI to ARCHIV hat nicht geklapp !!\r" +
                                       (in_.folders.qob / result_.internalName).string() + "\r" +
                                       internal_.target.string() + "\rDie Datei liegt in " + kept.string());
            internal_.target = kept;
            internal_.name = foundation::logPath(kept.string());
            openFile(internal_);
        }
    }

    // On a change of block, the previous farm's buffer (if any) and a "TN" line come before the
    // new farm's lines. lines_ counts only the data lines.
    void collectiveLine(OpenFile& file, const Line& l) {
        if (!file.open()) return;
        if (l.block != current_) {
            takeBuffer(file);
            file.out->line("TN");
            current_ = l.block;
        }
        file.out->line(l.bytes);
        ++lines_;
    }

    // ---- kinds 20 and 30 ----

    void farmLine(const Line& l) {
        // The farm header line is held back, because the file name is only known from the farm
        // value line that follows. startFarmFile writes the header first.
        if (l.satzart == 1 && l.enti == enti::Farm) {
            setAside_ = l.bytes;
            return;
        }
        if (l.satzart == 2 && l.enti == enti::Farm) {
            startFarmFile(l);
            return;
        }
        // Lines are dropped when no farm file is open, when they belong to another block, or when
        // their entity is below 2.
        if (farm_.open() && l.block == current_ && l.enti >= 2) {
            farm_.out->line(l.bytes);
            ++lines_;
        }
    }

    void startFarmFile(const Line& l) {
        const bool followUp = l.art == kind::FollowUp;
        const std::string bs = fileNamePart(l.bs), ae = fileNamePart(l.ae);
        // A farm file of kind 20 is named LB_{bs}_{ae}.ads, so parts 12345 and 01 give
        // LB_12345_01.ads. A follow-up name adds the prkna part and the export number through
        // zeroPad(6).
        const std::string name = followUp ? "LN_" + bs + "_" + ae + fileNamePart(l.prkna) + "_" +
                                                foundation::zeroPad(6, std::to_string(in_.exportNr)) + ".ads"
                                          : "LB_" + bs + "_" + ae + ".ads";
        const fs::path target = (followUp ? in_.folders.followUp : in_.folders.farms) / name;
        if (farm_.open()) {
            // The previous farm's buffer is delivered before switching, while last_ still names
            // that farm.
            if (followUp) deliverBuffer();
            // Only consecutive blocks of one farm merge into one file. Each extra block repeats
            // the set-aside header after "TN".
            if (farm_.target == target) {
                // A second block of the same farm goes into the same file.
                farm_.out->line("TN");
                farm_.out->line(setAside_);
                farm_.out->line(l.bytes);
                ++lines_;
                current_ = l.block;
                return;
            }
            // A different farm ends the current file with "ZN" and stages it before the new file
            // is opened.
            farm_.out->line("ZN");
            closeFile(farm_);
        }
        farm_.target = target;
        farm_.name = in_.folders.logName(followUp ? "nachkontrolle" : "betriebe", name);
        openFile(farm_);
        // Remembered with its prkna code for archiveCopies.
        if (followUp) followUpFiles_.push_back({target, l.prkna});
        current_ = l.block;
        farm_.out->line(setAside_);
        farm_.out->line(l.bytes);
        ++lines_;
    }

    // ---- end of a kind's section ----

    void endSection(int art) {
        switch (art) {
        case kind::Collective:
        case kind::Internal: {
            OpenFile& file = art == kind::Collective ? collective_ : internal_;
            if (!file.open()) break;
            // The entry names the last farm value line seen and the count of data lines of this
            // kind. The collective file then gets that farm's buffer before its closing "ZN".
            log(210, last_.block, std::to_string(last_.edvnr) + " ", file.name, std::to_string(lines_), last_.mscId);
            takeBuffer(file);
            file.out->line("ZN");
            closeFile(file);
            break;
        }
        case kind::FarmFile:
        case kind::FollowUp:
            if (!farm_.open()) break;
            log(art == kind::FarmFile ? 230 : 240, last_.block, " ", farm_.name, std::to_string(lines_), last_.mscId);
            farm_.out->line("ZN");
            closeFile(farm_);
            // Once the last follow-up file is closed, the last farm's buffer is delivered as its
            // own file.
            if (art == kind::FollowUp) deliverBuffer();
            break;
        default: break;
        }
        // Reset after every kind, including kinds that wrote nothing.
        lines_ = 0;
    }

    // ---- buffer files ----

    fs::path bufferFile() const {
        // Built from last_, so it always names the buffer of the farm value line seen last.
        return in_.folders.buffer /
               (last_.mkgId + "_" + foundation::zeroPad(6, std::to_string(last_.block)) + ".PFR");
    }

    // The lines of the last farm's buffer file, when there is one to take.
    std::optional<std::vector<std::string>> readBuffer() {
        // No buffer is taken when the prefetch found no matching batch farm, when no buffer folder
        // is set, or when the last farm has no id.
        if (!finishedFarm_ || in_.folders.buffer.empty() || last_.mkgId.empty()) return std::nullopt;
        const fs::path file = bufferFile();
        if (!ops_.exists(file)) return std::nullopt;
        std::string bytes;
        try {
            bytes = ops_.read(file);
        } catch (const FileError&) {
            return std::nullopt;  // an unreadable buffer file is not taken and stays
        }
        const std::string name = file.filename().string();
        // The take is logged before filtering, so a buffer whose lines are all skipped is still
        // logged.
        log(220, last_.block, " ", in_.folders.bufferLogName(name), " ", " ");
        int dropped = 0;
        auto lines = bufferLines(bytes, &dropped);
        if (dropped > 0) {
            // The file keeps what could not be sent.
            kept_.insert(file);
            log(260, last_.block, in_.folders.bufferLogName(name), std::to_string(dropped),
                "Wertzeilen ohne Definition nicht exportiert", "");
        }
        if (!kept_.count(file) && std::find(result_.buffers.begin(), result_.buffers.end(), file) ==
                                      result_.buffers.end())
            result_.buffers.push_back(file);
        return lines;
    }

    void takeBuffer(OpenFile& file) {
        const auto lines = readBuffer();
        if (!lines) return;
        // Without a buffer nothing is written. Otherwise a "TN" separates the buffer's lines from
        // the farm before them.
        file.out->line("TN");
        for (const auto& l : *lines) file.out->line(l);
    }

    // Writes the buffer into a file of its own in the qob folder, named by customer number and mkg
    // id, then copies it to the archive.
    void deliverBuffer() {
        const auto lines = readBuffer();
        if (!lines) return;
        const std::string name = "LH_" + fileNamePart(in_.settings.kdnr) + "_" + fileNamePart(last_.mkgId) + ".ads";
        OpenFile out;
        out.target = in_.folders.qob / name;
        openFile(out);
        for (const auto& h : header_) out.out->line(h);
        for (const auto& l : *lines) out.out->line(l);
        out.out->line("ZN");
        closeFile(out);
        copy(out.target, in_.folders.archiveQob / name,
             "Copy LH to " + in_.folders.rootStored + "\\archiv\\qob\\" + " hat nicht geklapp !!");
        ++result_.deliveredBuffers;
    }

    // ---- files ----

    void openFile(OpenFile& f) {
        f.out = staging_.open(f.target);
        for (const auto& h : header_) f.out->line(h);
    }

    void closeFile(OpenFile& f) {
        // close runs before done. When close throws, done is skipped and the FileError ends the
        // pass.
        f.out->close();
        f.out.reset();
        staging_.done(f.target);
    }

    // A copy for an archive folder: a failure is told and the run goes on.
    void copy(const fs::path& from, const fs::path& to, const std::string& failure) {
        // On failure the copy target is dropped from staging, a message with both paths is
        // collected, and the pass goes on.
        try {
            staging_.copy(from, to);
        } catch (const FileError&) {
            staging_.drop(to);
            result_.messages.push_back(failure + "\r" + from.string() + "\r" + to.string());
        }
    }

    void archiveCopies() {
        // Copies only what staging reports as staged in this run, so no copy is made when no
        // collective file was opened.
        if (staging_.staged(collective_.target))
            copy(collective_.target, in_.folders.archiveQob / result_.collectiveName,
                 "Copy LH to ARCHIV hat nicht geklapp !!");
        // The follow-up files of this run with code "O" or "N" are archived.
        for (const auto& [target, prkna] : followUpFiles_)
            if ((prkna == "O" || prkna == "N") && staging_.staged(target))
                copy(target, in_.folders.archiveFollowUp / target.filename(), "Copy LNI to Intern hat nicht geklapp !!");
    }

    void queryFile() {
        // Written only when internal output is on and the query finds at least one farm, with one
        // QN line per row found.
        if (!in_.settings.internalOutput) return;
        const auto rows = db_.query(
            "select * from work_betriebe a, paramverarb b, work_batch_neu c\n"
            " where a.ausg_umrech=\"T\" and b.ausgabe=\"J\"\n"
            " and c.status_betr=0 and a.edvnr=c.edvnr and c.zeile1=1");
        if (rows.empty()) return;
        OpenFile q;
        q.target = in_.folders.qob /
                   ("LH_" + fileNamePart(in_.settings.kdnr) + "_" + std::to_string(in_.exportNr) + ".adq");
        q.out = staging_.open(q.target);
        const int betrieb = rows.columnIndex("BETRIEB"), ae = rows.columnIndex("AE");
        for (std::size_t r = 0; r < rows.rowCount(); ++r)
            q.out->line(platform::utf8ToCp1252(
                queryLine(rows.at(r, std::size_t(betrieb)).str(), rows.at(r, std::size_t(ae)).str(), in_.settings.kdnr)));
        closeFile(q);
    }

    void log(int action, std::int64_t block, std::string t1, std::string t2, std::string t3, std::string t4) {
        result_.log.push_back({kLogKind, action, block, std::move(t1), std::move(t2), std::move(t3), std::move(t4)});
    }

    db::Connection& db_;
    FileOps& ops_;
    Staging& staging_;
    const PassInput& in_;
    PassResult result_;
    std::vector<std::string> header_;

    // Set once by prefetch and read by readBuffer for the rest of the run.
    bool finishedFarm_ = false;
    std::map<std::int64_t, std::string> blockIds_;
    // Empty until the first row; afterwards the kind of the previous row.
    std::optional<int> art_;
    std::int64_t current_ = 0;  // block of the current farm
    int lines_ = 0;             // lines of the current kind
    struct {
        std::string mkgId, mscId;
        std::int64_t edvnr = 0, block = 0;
    } last_;
    OpenFile collective_, internal_, farm_;
    // The latest farm header line, written in front of each farm file and of each further block.
    std::string setAside_;
    std::vector<std::pair<fs::path, std::string>> followUpFiles_;
    std::set<std::string> nullItems_;
    // Buffer files with dropped value lines; they are kept rather than deleted.
    std::set<fs::path> kept_;
};

}  // namespace

std::vector<std::string> bufferLines(const std::string& bytes, int* dropped) {
    std::vector<std::string> out;
    std::set<std::string> defined;
    int skipped = 0;
    for (auto& l : platform::splitLines(bytes)) {
        while (!l.empty() && (l.back() == '\r' || l.back() == '\x1a')) l.pop_back();
        if (l.empty() || isClosingOrHeader(l)) continue;
        if (l[0] == 'D') defined.insert(std::string(import::adis::entityOf(l)));
        // A definition line registers its entity before value lines are checked. So D then V for
        // one entity keeps both, while a V whose entity has no earlier D is skipped and counted in
        // dropped.
        if (l[0] == 'V' && !defined.count(std::string(import::adis::entityOf(l)))) {
            ++skipped;
            continue;
        }
        out.push_back(std::move(l));
    }
    // dropped may be null, and then the count is not reported.
    if (dropped) *dropped = skipped;
    return out;
}

std::string queryLine(std::string_view farm, std::string_view ae, std::string_view kdnr) {
    // The farm, AE and customer number are cut to 9, 2 and 9 characters and passed to zeroPad with
    // the same widths. Everything else in the line is constant.
    return "QN" + std::string("00000000888810070") + "HL-MERO" + "00800004090" +
           foundation::zeroPad(9, foundation::firstChars(farm, 9)) + "00800001010" + "1" + "00800043020" +
           foundation::zeroPad(2, foundation::firstChars(ae, 2)) + "00804382090" +
           foundation::zeroPad(9, foundation::firstChars(kdnr, 9));
}

PassResult writeExportFiles(db::Connection& db, FileOps& ops, Staging& staging, const PassInput& in) {
    // A fresh Pass per call, so no state carries over from one run to the next.
    return Pass(db, ops, staging, in).run();
}

}  // namespace palvorin::exporting

/*
 * Every message and question ends in emit, which writes one prefixed line to the error stream and
 * then hands the same line to the optional sink. Questions look up an answer registered for their
 * exact text and otherwise fall back to No or Cancel. Errors are also collected in the order they
 * are told. runLogSink builds a sink that appends each line to a file, stamped with the local date
 * and time.
 */
#include "foundation/unattended_operator.h"

#include <chrono>

#include "foundation/text.h"
#include "platform/codec.h"

namespace palvorin::foundation {

UnattendedOperator::UnattendedOperator(std::ostream& err, std::function<void(const std::string&)> sink)
    : err_(err), sink_(std::move(sink)) {}

std::string UnattendedOperator::oneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // CR LF counts as one break, and each break becomes " / ", so "a\nb" gives "a / b".
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            if (!out.empty() && out.back() != ' ') out += ' ';
            out += "/ ";
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

void UnattendedOperator::emit(std::string_view prefix, std::string_view text) {
    const std::string line = std::string(prefix) + oneLine(text);
    err_ << line << '\n';
    err_.flush();
    if (sink_) {
        // A sink that throws a std::exception is only reported on the error stream, and the
        // exception is not passed on.
        try {
            sink_(line);
        } catch (const std::exception& e) {
            err_ << "Protokolldatei: " << e.what() << '\n';
        }
    }
}

void UnattendedOperator::message(std::string_view text, MessageKind kind) {
    switch (kind) {
    case MessageKind::Info: return;
    case MessageKind::Warning: emit("WARNUNG: ", text); return;
    case MessageKind::Error:
        errors_.emplace_back(text);
        emit("FEHLER: ", text);
        return;
    }
}

bool UnattendedOperator::askYesNo(std::string_view text) {
    const auto it = answers_.find(text);
    // An unregistered question, and one registered with Cancel, are both answered No.
    const bool yes = it != answers_.end() && it->second == Answer::Yes;
    emit("FRAGE: ", std::string(text) + (yes ? " -> Ja" : " -> Nein"));
    return yes;
}

Answer UnattendedOperator::askYesNoCancel(std::string_view text) {
    const auto it = answers_.find(text);
    const Answer a = it != answers_.end() ? it->second : Answer::Cancel;
    emit("FRAGE: ", std::string(text) +
                        (a == Answer::Yes ? " -> Ja" : a == Answer::No ? " -> Nein" : " -> Abbrechen"));
    return a;
}

std::optional<std::filesystem::path> UnattendedOperator::chooseFile(std::string_view caption,
                                                                    const std::filesystem::path&, std::string_view) {
    emit("DATEIAUSWAHL: ", std::string(caption) + " -> Abbrechen");
    return std::nullopt;
}

std::function<void(const std::string&)> runLogSink(const std::filesystem::path& file) {
    return [file](const std::string& line) {
        // The file is opened and closed again for every line.
        platform::TextWriter out(file, platform::TextWriter::Mode::Append);
        out.writeLine(localTimeText(std::chrono::system_clock::now(), "%d.%m.%Y %H:%M:%S ") + line);
        out.close();
    };
}

}  // namespace palvorin::foundation

/*
 * Turns LDIF text into records, stopping at the first problem with an error message. Physical
 * lines are cleaned, size-checked and unfolded into one pending logical line, which goes to the
 * record builder once a line that cannot extend it arrives, or at end of input. The builder splits
 * name from value, decodes base64, and either opens a record at dn or adds to the open one.
 * Records gather in a local vector and reach the caller only after the whole input has passed, so
 * a failed read leaves the output empty.
 */
#include "client/ldif.h"

#include "client/ascii.h"
#include "client/codepage.h"

namespace vesc {
namespace {

struct LogicalLine {
    // Physical line where the logical line begins, so an error in a folded line points at its
    // first part.
    int line;
    std::string text;
};

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The name arrives untrimmed, so "cn : x" fails here on the space before the colon.
bool ValidAttributeName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == ';' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::string Fail(int line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

} // namespace

// Spaces are dropped first, and what remains must be a multiple of four characters; empty input
// succeeds with empty output. On failure, out may still hold the groups decoded so far.
bool DecodeBase64(std::string_view in, std::string& out) {
    out.clear();
    std::string clean;
    for (char c : in)
        if (c != ' ') clean.push_back(c);
    if (clean.size() % 4 != 0) return false;
    for (size_t i = 0; i < clean.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = clean[i + k];
            if (c == '=') {
                // Padding only at the very end, and only in the last two places.
                if (i + 4 != clean.size() || k < 2) return false;
                v[k] = 0;
                ++pad;
            } else {
                // Once padding has begun no data may follow, which rejects "TQ=A".
                if (pad) return false;
                v[k] = Base64Value(c);
                if (v[k] < 0) return false;
            }
        }
        // Four 6-bit values make 24 bits, and each '=' drops one output byte. "TWE=" gives 19, 22,
        // 4, 0, so n is 0x4D6100 and the two bytes 4D 61, "Ma", are written.
        uint32_t n = (static_cast<uint32_t>(v[0]) << 18) | (static_cast<uint32_t>(v[1]) << 12) |
                     (static_cast<uint32_t>(v[2]) << 6) | static_cast<uint32_t>(v[3]);
        out.push_back(static_cast<char>((n >> 16) & 0xFF));
        if (pad < 2) out.push_back(static_cast<char>((n >> 8) & 0xFF));
        if (pad < 1) out.push_back(static_cast<char>(n & 0xFF));
    }
    return true;
}

namespace {

// Logical lines into records, one at a time.
class RecordBuilder {
  public:
    explicit RecordBuilder(std::vector<LdifRecord>& records) : records_(records) {}

    bool Take(const LogicalLine& l, std::string& error);

  private:
    std::vector<LdifRecord>& records_;
    // True from a dn line until the next blank line. While it is set, records_ is not empty, so
    // back() is valid.
    bool open_ = false;
    // Lets a version line through only ahead of all other content; blank lines leave it set.
    bool first_ = true;
};

bool RecordBuilder::Take(const LogicalLine& l, std::string& error) {
    // A blank line closes the record, so several in a row do no harm.
    if (l.text.empty()) {
        open_ = false;
        return true;
    }
    size_t colon = l.text.find(':');
    if (colon == std::string::npos) {
        error = Fail(l.line, "expected 'name: value' (no colon)");
        return false;
    }
    std::string name = l.text.substr(0, colon);
    std::string_view rest = std::string_view(l.text).substr(colon + 1);
    std::string lname = AsciiLower(name);
    std::string value;
    // The split was at the first colon, so for "cn:: TWE=" the rest is ": TWE=" and its leading
    // colon marks base64.
    if (!rest.empty() && rest[0] == ':') {
        rest.remove_prefix(1);
        while (!rest.empty() && rest[0] == ' ')
            rest.remove_prefix(1);
        if (!DecodeBase64(rest, value)) {
            error = Fail(l.line, "broken base64 value of '" + name + "'");
            return false;
        }
        // Other base64 values may hold arbitrary bytes; only the dn must be text.
        if (lname == "dn" && !IsValidUtf8(value)) {
            error = Fail(l.line, "the base64 dn is not valid UTF-8: a distinguished name must be "
                                 "UTF-8");
            return false;
        }
    } else if (!rest.empty() && rest[0] == '<') {
        error = Fail(l.line, "values read from URLs are not supported ('" + name + "')");
        return false;
    } else {
        // Only leading spaces go; trailing ones stay part of the value.
        while (!rest.empty() && rest[0] == ' ')
            rest.remove_prefix(1);
        // Names are UTF-8: bytes of another character set would be names nobody sees.
        if (!IsValidUtf8(rest)) {
            // Base64 carries binary values, but a name in another character set stays wrong.
            error = Fail(l.line, lname == "dn"
                                     ? "the dn is not valid UTF-8: a distinguished name must be "
                                       "UTF-8 (save the file as UTF-8)"
                                     : "the value of '" + name +
                                           "' is not valid UTF-8; save the file as UTF-8, or "
                                           "write a binary value in base64 ('" +
                                           name + ":: ...')");
            return false;
        }
        value.assign(rest);
    }
    if (!ValidAttributeName(name)) {
        error = Fail(l.line, "bad attribute name '" + name + "'");
        return false;
    }
    if (!open_) {
        if (first_ && lname == "version") {
            first_ = false;
            if (value != "1") {
                error = Fail(l.line, "unsupported LDIF version '" + value + "'");
                return false;
            }
            return true;
        }
        first_ = false;
        if (lname != "dn") {
            error = Fail(l.line, "a record must start with dn:, not '" + name + "'");
            return false;
        }
        records_.emplace_back();
        records_.back().line = l.line;
        records_.back().dn = std::move(value);
        open_ = true;
        return true;
    }
    first_ = false;
    if (lname == "dn") {
        error = Fail(l.line, "second dn: in one record (a blank line is missing)");
        return false;
    }
    // An accepted changetype is checked but not stored as an attribute.
    if (lname == "changetype") {
        if (AsciiLower(value) != "add") {
            error = Fail(l.line,
                         "only content records and changetype add are read, not '" + value + "'");
            return false;
        }
        return true;
    }
    if (lname == "control") {
        error = Fail(l.line, "controls are not supported");
        return false;
    }
    // "userCertificate;binary" is stored as "usercertificate", so variants with different options
    // share one name.
    size_t semi = lname.find(';'); // options such as ;binary or ;lang-en
    if (semi != std::string::npos) lname.resize(semi);
    records_.back().attributes.emplace_back(std::move(lname), std::move(value));
    // Kept in step with attributes: the same index gives the line of that value.
    records_.back().attributeLines.push_back(l.line);
    return true;
}

} // namespace

// The source returns false both at the end and on failure, and only a non-empty error tells them
// apart. Each line is copied into pending, so its view need only last until the next call.
bool ReadLdif(const LdifLineSource& next, std::vector<LdifRecord>& out, std::string& error) {
    out.clear();
    error.clear();
    // Physical lines into logical ones: a leading space continues the previous line; comments
    // (and their continuations) vanish; blank lines end records.
    std::vector<LdifRecord> records;
    RecordBuilder builder(records);
    LogicalLine pending{0, {}};
    bool havePending = false;
    bool inComment = false;
    int lineNo = 0;
    std::string_view raw;
    auto flush = [&]() {
        bool ok = !havePending || builder.Take(pending, error);
        havePending = false;
        return ok;
    };
    while (next(raw, error)) {
        ++lineNo;
        // A byte-order mark, as some editors write UTF-8 files.
        if (lineNo == 1 && raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);
        // Must precede the carriage return check below, which would otherwise refuse every CR LF
        // file.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        if (raw.size() > kLdifLineLimit) {
            error = Fail(lineNo,
                         "longer than " + std::to_string(kLdifLineLimit / (1024 * 1024)) + " MB");
            return false;
        }
        if (raw.find('\r') != std::string_view::npos) {
            error = Fail(lineNo, "a carriage return inside the line: LDIF lines end in LF or CR "
                                 "LF, not in CR alone");
            return false;
        }
        if (raw.find('\0') != std::string_view::npos) {
            error = Fail(lineNo, "NUL character in the file");
            return false;
        }
        if (!raw.empty() && raw[0] == ' ') {
            if (inComment) continue;
            // A blank line is pending with empty text, so it cannot be continued either.
            if (!havePending || pending.text.empty()) {
                error = Fail(lineNo, "continuation line without a line to continue");
                return false;
            }
            // The size is tested before appending, less one for the space that is dropped.
            if (pending.text.size() + raw.size() - 1 > kLdifLineLimit) {
                error =
                    Fail(pending.line, "a folded line longer than " +
                                           std::to_string(kLdifLineLimit / (1024 * 1024)) + " MB");
                return false;
            }
            // Just one space is removed: "cn: Jo" followed by "  Ann" gives "cn: Jo Ann", while "
            // Ann" gives "cn: JoAnn".
            pending.text.append(raw.substr(1));
            continue;
        }
        inComment = false;
        // A comment neither flushes the pending line nor ends the record.
        if (!raw.empty() && raw[0] == '#') {
            inComment = true;
            continue;
        }
        // The previous logical line is complete only now, and must be handed over before pending
        // is overwritten.
        if (!flush()) return false;
        pending.line = lineNo;
        pending.text.assign(raw);
        havePending = true;
    }
    // The last logical line has no successor to flush it, so that happens here, unless the source
    // reported a failure.
    if (!error.empty() || !flush()) return false;
    out = std::move(records);
    return true;
}

// Serves lines as views into text. A final newline adds no extra empty line, and a last line
// without one is still read.
bool ReadLdif(std::string_view text, std::vector<LdifRecord>& out, std::string& error) {
    size_t pos = 0;
    return ReadLdif(
        [&](std::string_view& line, std::string&) {
            if (pos >= text.size()) return false;
            size_t nl = text.find('\n', pos);
            if (nl == std::string_view::npos) nl = text.size();
            line = text.substr(pos, nl - pos);
            // May end up one past the size, hence the >= test above.
            pos = nl + 1;
            return true;
        },
        out, error);
}

} // namespace vesc

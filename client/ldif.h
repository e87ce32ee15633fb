// An LDIF reader (RFC 2849): content records, base64 values, folded lines, comments.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesc {

struct LdifRecord {
    int line = 0; // where its dn is
    std::string dn;
    std::vector<std::pair<std::string, std::string>> attributes; // name (lower case), value
    std::vector<int> attributeLines;
};

// The longest logical (unfolded) line read: a photo in base64 fits, an endless line does not.
constexpr size_t kLdifLineLimit = 1024 * 1024;

// Where ReadLdif takes its lines from: the next physical line without its LF; false at the
// end, or with error set.
using LdifLineSource = std::function<bool(std::string_view& line, std::string& error)>;

// False with "line N: what" in error; nothing is returned then.
bool ReadLdif(const LdifLineSource& next, std::vector<LdifRecord>& out, std::string& error);
bool ReadLdif(std::string_view text, std::vector<LdifRecord>& out, std::string& error);

bool DecodeBase64(std::string_view in, std::string& out);

} // namespace vesc

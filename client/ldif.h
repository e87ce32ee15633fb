// An LDIF reader (RFC 2849): content records, base64 values, folded lines, comments.
#pragma once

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

// False with "line N: what" in error; nothing is returned then.
bool ReadLdif(std::string_view text, std::vector<LdifRecord>& out, std::string& error);

bool DecodeBase64(std::string_view in, std::string& out);

} // namespace vesc

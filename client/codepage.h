// The ANSI code page the client hands names out in, and conversions to and from UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vesc {

// The code page every conversion uses; set by NWInitUnicodeTables. 0 when the page is unknown.
int32_t SetCodePage(int32_t codePage);
int32_t CurrentCodePage();
// Bumped whenever the code page changes, so that cached ANSI forms are rebuilt.
uint32_t CodePageGeneration();

// Lead byte of a double-byte character in the current code page.
bool IsLeadByte(unsigned char c);

// UTF-8 to ANSI; a character the code page cannot show becomes '?' and sets *lossy.
std::string Utf8ToAnsi(std::string_view utf8, bool* lossy = nullptr);
// The bytes of the first character of a non-empty s (or of its broken sequence, at least one);
// *codePoint gets the character, or 0xFFFFFFFF for a broken sequence.
size_t Utf8SequenceLength(std::string_view s, uint32_t* codePoint);
// Appends a code point's UTF-8 form.
void AppendUtf8(uint32_t cp, std::string& out);
// True when every byte belongs to a well-formed UTF-8 character.
bool IsValidUtf8(std::string_view s);
// ANSI to UTF-8; an invalid sequence gives false.
bool AnsiToUtf8(std::string_view ansi, std::string& out);

// Case folding used for name comparison: ASCII and the letters of CP1252; in UTF-8 (and in 65001)
// every character whose simple case folding is as long in UTF-8.
std::string FoldAnsi(std::string_view ansi);
std::string FoldUtf8(std::string_view utf8);

// True when a UTF-8 value is in canonical composed form (NFC): one whose twin written otherwise
// (José decomposed beside José) shows alike on screen but is a different value.
bool IsComposed(std::string_view utf8);
// Whether a character may stand differently in the composed form of a value (a combining mark,
// a singleton such as the Angstrom sign); a coded value writes it by its code point.
bool MayRecompose(uint32_t cp);
// The key under which shown names are compared for look-alikes: folded as FoldAnsi does, and in
// 65001 after canonical composition, so that twins that draw alike share it.
std::string ShownKey(std::string_view ansi);

} // namespace vesc

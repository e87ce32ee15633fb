// The picker's find field typed into as a person does: a click into it, characters as the
// display sends them (one WM_CHAR with all of a character's bytes, the first in the low byte)
// and Backspace as a key, through the platform's input queue.
#include "apps/vesdir-pick/find_field.h"
#include "platform/vesplat.h"

#include <gtest/gtest.h>

namespace {

// One character's bytes in the ANSI code page, packed as the display packs them.
UINT Packed(const std::string& bytes) {
    UINT ch = 0;
    for (size_t k = 0; k < bytes.size(); ++k)
        ch |= (UINT)(unsigned char)bytes[k] << (8 * k);
    return ch;
}

class FindField : public ::testing::Test {
  protected:
    void SetUp() override {
        HINSTANCE self = GetModuleHandleA(nullptr);
        static bool registered = false;
        if (!registered) {
            WNDCLASSA c = {};
            c.lpfnWndProc = DefWindowProcA;
            c.hInstance = self;
            c.lpszClassName = "FindFieldTestParent";
            ASSERT_TRUE(RegisterClassA(&c));
            ASSERT_TRUE(RegisterFindClasses(self));
            registered = true;
        }
        parent_ = CreateWindowExA(0, "FindFieldTestParent", "", WS_POPUP | WS_VISIBLE, 40, 30, 200,
                                  100, nullptr, nullptr, self, nullptr);
        ASSERT_TRUE(parent_);
        field_ = CreateFindField(parent_, 7, self);
        ASSERT_TRUE(field_);
        MoveWindow(field_, 0, 0, 200, 24, TRUE);
        POINT p = {20, 12};
        ClientToScreen(field_, &p);
        PlatMouseInput(WM_LBUTTONDOWN, p.x, p.y, 0);
        PlatMouseInput(WM_LBUTTONUP, p.x, p.y, 0);
        Pump();
        ASSERT_EQ(field_, GetFocus());
    }
    void TearDown() override {
        PlatResetWindows();
        PlatSetCodePage(1252);
    }
    static void Pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    static void Type(const std::vector<std::string>& characters) {
        for (const std::string& c : characters)
            PlatCharInput(Packed(c));
        Pump();
    }
    static void Backspace() {
        PlatKeyInput(VK_BACK, TRUE);
        PlatKeyInput(VK_BACK, FALSE);
        Pump();
    }
    HWND parent_ = nullptr;
    HWND field_ = nullptr;
};

TEST_F(FindField, BackspaceTakesTheLastCharacterWholeHoweverManyBytesItHas) {
    struct Case {
        UINT codePage;
        std::vector<std::string> typed; // one character each
    };
    const Case cases[] = {
        {CP_UTF8, {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xCE\xB1"}}, // aé€😀α
        {CP_UTF8, {"\xE5\x96\xB6", "\xE6\xA5\xAD", "x"}},                             // 営業x
        {932, {"a", "\x95\x5C", "\xB1", "\x8E\x52"}}, // a 表 ｱ 山: 表's trail byte is '\'
        {1252, {"Z", "\xFC", "r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        PlatSetCodePage(c.codePage);
        SetFindFieldText(field_, "");
        Type(c.typed);
        std::string all;
        for (const std::string& ch : c.typed)
            all += ch;
        EXPECT_EQ(all, FindFieldText(field_)) << "as typed";
        for (size_t left = c.typed.size(); left-- > 0;) {
            Backspace();
            std::string want;
            for (size_t i = 0; i < left; ++i)
                want += c.typed[i];
            EXPECT_EQ(want, FindFieldText(field_)) << left << " left";
        }
        Backspace();
        EXPECT_EQ("", FindFieldText(field_)) << "an empty field stays empty";
    }
}

// Characters typed after an erased one join what is left, not the bytes of what was erased.
TEST_F(FindField, TypingAfterBackspaceContinuesTheText) {
    PlatSetCodePage(CP_UTF8);
    Type({"J", "o", "s", "\xC4\x8D"}); // Josč
    Backspace();
    Type({"\xC4\x87"}); // ć
    EXPECT_EQ("Jos\xC4\x87", FindFieldText(field_));
    Backspace();
    Backspace();
    Type({"\xC3\xA9"});
    EXPECT_EQ("Jo\xC3\xA9", FindFieldText(field_));
}

} // namespace

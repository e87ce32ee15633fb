// The error box: every code's text, the fallback formats, the box's owner, caption and buttons.
#include "frame/frame.h"
#include "tests/support/library.h"

#include <string>

namespace {

using ves_test::BoxCapture;

// Relies on the base fixture for parent_ and library_, so a test body needs no module loading of
// its own.
class ErrorBox : public ves_test::LibraryTest {
  protected:
    // a window made with the library's instance, so its string table is found
    HWND LibraryWindow() {
        // The instance argument is what matters here: the window's class is the test's own parent
        // class, and library_ is what ties the window to the library's resources.
        HWND w = CreateWindowExA(0, ves_test::ParentClassName(), "", WS_CHILD, 0, 0, 50, 50,
                                 parent_, nullptr, library_, nullptr);
        // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and so cannot
        // stand in a function that returns a handle.
        EXPECT_NE(w, nullptr);
        return w;
    }
};

// A null operation and an empty one are different cases: for a code without a text, null leads to
// the "Unknown error" format with the code in hex, while "" still takes the format that puts the
// name before a decimal code.
struct TextCase {
    int code;
    const char* operation;
    const char* text;
};

TEST_F(ErrorBox, ShowsTheTextOfEveryCodeInTheTable) {
    // The hex fallback prints the code as an unsigned 32-bit value: -601 is 0x100000000 - 0x259 =
    // 0xfffffda7. Both fallback formats end in a space, which belongs to the expected text.
    const TextCase cases[] = {
        {-1, nullptr, "Memory allocation failure."},
        {-2, nullptr, "Level limit exceeded."},
        {-3, nullptr, "The number of nodes supported has been exeeded."},
        {-4, nullptr, "Only on root per tree."},
        {-5, nullptr, "Given parent node is invalid."},
        {-7, nullptr, "Index is invalid."},
        {-8, nullptr, "Multi selection style only."},
        {-9, nullptr, "Invalid parameter."},
        {-10, nullptr, "Invalid node/item definition index."},
        {-11, nullptr, "No text available."},
        {-12, nullptr, "Too many bitmap spaces."},
        {-13, nullptr, "Bitmap definition failed."},
        {-14, nullptr, "Control only excepts root nodes for virtual list."},
        {-26, nullptr, "Invalid error code."},
        {-328, nullptr, "Create Context Failed with 'ERR_CONTEXT_CREATION'"},
        // a text wins over the operation name
        {-3, "NWDSList", "The number of nodes supported has been exeeded."},
        {-328, "NWDSCreateContext", "Create Context Failed with 'ERR_CONTEXT_CREATION'"},
        // codes without a text
        {-601, "NWDSReadObjectInfo", "NWDSReadObjectInfo error -601 "},
        {-625, "NWDSList", "NWDSList error -625 "},
        {-601, "", " error -601 "}, // a name given, though empty
        {-6, nullptr, "Unknown error fffffffa "},
        {-55, nullptr, "Unknown error ffffffc9 "},
        {-56, nullptr, "Unknown error ffffffc8 "},
        {-601, nullptr, "Unknown error fffffda7 "},
        {5, nullptr, "Unknown error 5 "},
    };
    HWND w = LibraryWindow();
    for (const TextCase& c : cases) {
        // Made anew for each case, so one box is expected each time and index 0 is this case's
        // box.
        BoxCapture capture;
        EXPECT_EQ(ShowControlError(w, c.code, c.operation), IDOK) << c.code;
        // Must stop the test on a wrong count, as the next line would otherwise index an empty
        // list.
        ASSERT_EQ(capture.boxes().size(), 1u) << c.code;
        const BoxCapture::Box& box = capture.boxes()[0];
        EXPECT_EQ(box.text, c.text) << c.code;
        EXPECT_EQ(box.caption, "Control Error!");
        EXPECT_EQ(box.owner, w);
        EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
    }
}

TEST_F(ErrorBox, CodeZeroShowsNothing) {
    BoxCapture capture;
    // With nothing shown there is no button to report, so the result is 0 and not IDOK, whether or
    // not an operation is named.
    EXPECT_EQ(ShowControlError(LibraryWindow(), 0, "NWDSList"), 0);
    EXPECT_EQ(ShowControlError(LibraryWindow(), 0, nullptr), 0);
    EXPECT_TRUE(capture.boxes().empty());
}

TEST_F(ErrorBox, WindowsOfOtherInstancesShowTheLibrarysTexts) {
    // a host's window, and one of the platform's module, which carries no string table
    HMODULE platform = GetModuleHandleA("PLATFORM.DLL");
    ASSERT_NE(platform, nullptr);
    for (HINSTANCE instance : {GetModuleHandleA(nullptr), platform}) {
        HWND w = CreateWindowExA(0, ves_test::ParentClassName(), "", WS_CHILD, 0, 0, 50, 50,
                                 parent_, nullptr, instance, nullptr);
        ASSERT_NE(w, nullptr);
        BoxCapture capture;
        // The calls mix texts without a name, texts that win over a name, and one code that falls
        // back to the name; the boxes are then checked in the order of the calls.
        ShowControlError(w, -328, nullptr);
        ShowControlError(w, -2, nullptr);
        ShowControlError(w, -3, "NWDSList");
        ShowControlError(w, -1, "NWDSAllocBuf");
        ShowControlError(w, -601, "NWDSList");
        ASSERT_EQ(capture.boxes().size(), 5u);
        EXPECT_EQ(capture.boxes()[0].text, "Create Context Failed with 'ERR_CONTEXT_CREATION'");
        EXPECT_EQ(capture.boxes()[1].text, "Level limit exceeded.");
        EXPECT_EQ(capture.boxes()[2].text, "The number of nodes supported has been exeeded.");
        EXPECT_EQ(capture.boxes()[3].text, "Memory allocation failure.");
        EXPECT_EQ(capture.boxes()[4].text, "NWDSList error -601 ");
        EXPECT_EQ(capture.boxes()[0].owner, w);
    }
}

TEST_F(ErrorBox, LongOperationNameIsCutToTheBuffer) {
    BoxCapture capture;
    // The name alone overfills the buffer, so the " error -601 " part is lost entirely: 127
    // characters remain, which with the terminator make 128 bytes.
    std::string name(300, 'N');
    ShowControlError(LibraryWindow(), -601, name.c_str());
    ASSERT_EQ(capture.boxes().size(), 1u);
    EXPECT_EQ(capture.boxes()[0].text, std::string(127, 'N'));
}

} // namespace

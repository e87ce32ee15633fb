// Whole pictures of a directory-like tree with the browser's settings, compared pixel for pixel
// with committed images. VES_UPDATE_GOLDEN=1 rewrites the images instead of comparing.
#include "tree_fixture.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace render_test;

namespace {

// Pixels run row by row from the top, width * height of them, with the top byte zero in both
// producers, ReadPng and Capture, so comparing the vectors compares colours alone.
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB
};

// Returns false when the file can't be opened or decoded. A decoding failure comes after out has
// been sized, so out is only meaningful on true.
bool ReadPng(const std::string& path, Image* out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The bytes B, G, R, A read as a little-endian uint32_t give 0xAARRGGBB, which needs only the
    // alpha masked off below.
    image.format = PNG_FORMAT_BGRA;
    out->width = (int)image.width;
    out->height = (int)image.height;
    // Must come before png_image_finish_read, which writes straight into this buffer; its row
    // stride of 0 means rows without padding.
    out->pixels.assign((size_t)out->width * out->height, 0);
    if (!png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr)) return false;
    for (uint32_t& p : out->pixels)
        p &= 0x00FFFFFF;
    return true;
}

std::string SourceDir() {
    const char* dir = std::getenv("VES_SOURCE_DIR");
    return dir ? dir : ".";
}

class TreeRenderGolden : public TreeFixture {
  protected:
    // Owned by the fixture. A handle is added only after its load succeeded, so TearDown also
    // copes with a SetUp that stopped halfway.
    std::vector<HBITMAP> classBitmaps;

    void SetUp() override {
        TreeFixture::SetUp();
        MakeTree(280, 400, TREE_STYLE_ROOTCOLUMN | TREE_STYLE_MULTISELECT);
        // The order has to match the picture enum below: position 0 (id 1) is kRoot, position 8
        // (id 12) is kCountry.
        const int ids[] = {1, 16, 2, 3, 4, 5, 10, 11, 12};
        for (int id : ids) {
            HBITMAP b = LoadBitmapA(g_library.moduleInstance, MAKEINTRESOURCEA(id));
            ASSERT_NE(b, nullptr) << "class bitmap " << id;
            classBitmaps.push_back(b);
        }
        BrowserSettings(classBitmaps[0], classBitmaps[1]);
        // Starts at 2 because the first two bitmaps went to BrowserSettings. The assertion keeps
        // picture index and position in classBitmaps equal, which the enum relies on.
        for (size_t i = 2; i < classBitmaps.size(); ++i)
            ASSERT_EQ(DefinePicture(tree, -1, (int32_t)i, classBitmaps[i], nullptr, 0), (int)i);
        BuildDirectory();
        Show();
    }

    void TearDown() override {
        TreeFixture::TearDown();
        for (HBITMAP b : classBitmaps)
            DeleteObject(b);
    }

    enum { kRoot = 0, kUndefined, kOrganization, kUnit, kGroup, kUser, kServer, kVolume, kCountry };

    // Returns the node's index in nodes, which callers pass as the parent of further objects.
    // Containers get button 0 even when they have no children.
    int AddObject(int parent, const std::string& name, int picture, bool container) {
        NodeSpec s{parent, name};
        s.pictures[0] = picture;
        if (container) s.button = 0;
        Add(s);
        return (int)nodes.size() - 1;
    }

    // Gives 38 nodes: 3 down to Acme, 3 units of 10, the main server with its 2 volumes, and 2
    // single objects. The tests find lines by these texts, so renaming one affects them as well as
    // the images.
    void BuildDirectory() {
        int root = AddObject(-1, "[Root]", kRoot, true);
        int country = AddObject(root, "Country", kCountry, true);
        int acme = AddObject(country, "Acme", kOrganization, true);
        const char* units[] = {"Engineering", "Finance", "Sales"};
        for (const char* unit : units) {
            int u = AddObject(acme, unit, kUnit, true);
            AddObject(u, std::string(unit) + " Staff", kGroup, false);
            for (int i = 0; i < 7; ++i)
                AddObject(u, std::string("User ") + unit[0] + std::to_string(i + 1), kUser, false);
            AddObject(u, std::string(unit) + " Server", kServer, true);
        }
        int server = AddObject(acme, "Main Server", kServer, true);
        AddObject(server, "SYS volume with a long name", kVolume, false);
        AddObject(server, "DATA", kVolume, false);
        AddObject(acme, "Unknown object", kUndefined, false);
        AddObject(root, "Other Organisation", kOrganization, true);
    }

    Image Capture() {
        PlatPaintAll();
        Image image;
        image.width = ti->view.clientWidth;
        image.height = ti->view.clientHeight;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                COLORREF c = Pixel(x, y);
                // COLORREF keeps red in the low byte, so the channels are swapped: RGB(255, 0, 0)
                // is 0x000000FF and is stored as 0x00FF0000.
                image.pixels.push_back((uint32_t)GetRValue(c) << 16 | (uint32_t)GetGValue(c) << 8 |
                                       GetBValue(c));
            }
        return image;
    }

    void Compare(const char* name) {
        Image actual = Capture();
        const std::string golden = SourceDir() + "/tests/tree_render/golden/" + name + ".png";
        const char* update = std::getenv("VES_UPDATE_GOLDEN");
        // Only the first character counts. In this mode nothing is compared, so the test passes
        // once the image is written.
        if (update && *update == '1') {
            ASSERT_TRUE(PlatWritePngBuffer(actual.pixels.data(), actual.width, actual.height,
                                           golden.c_str()));
            std::fprintf(stderr, "rewrote %s\n", golden.c_str());
            return;
        }
        Image expected;
        ASSERT_TRUE(ReadPng(golden, &expected))
            << golden << " is missing; VES_UPDATE_GOLDEN=1 writes it";
        // Sizes are checked as well because 2 x 3 and 3 x 2 images hold equally many pixels.
        bool same = expected.width == actual.width && expected.height == actual.height &&
                    expected.pixels == actual.pixels;
        if (!same) {
            const char* bin = std::getenv("VES_BINARY_DIR");
            std::string dir = std::string(bin ? bin : ".") + "/tree_render_actual";
            std::filesystem::create_directories(dir);
            std::string path = dir + "/" + name + ".png";
            PlatWritePngBuffer(actual.pixels.data(), actual.width, actual.height, path.c_str());
            ADD_FAILURE() << name << " differs from " << golden << "; this run: " << path;
        }
    }

    // The first node with exactly this text wins; -1 means that no node has it.
    int LineOf(const char* text) {
        for (TreeNode* n : nodes)
            if (n && n->text && std::string(n->text) == text) return GetNodeLine(tree, n);
        return -1;
    }
};

TEST_F(TreeRenderGolden, Unfocused) {
    ASSERT_GE(ti->content.lineCount, 38);
    ASSERT_LE(ti->content.lineCount, 42);
    Compare("unfocused");
}

TEST_F(TreeRenderGolden, FocusedWithSelection) {
    SetFocus(tree);
    const int line = LineOf("Finance");
    ASSERT_GE(line, 0);
    // The selection is set by hand, so the line's state bit and the selection fields must agree on
    // the same single line.
    Entry(line)->state |= LINE_SELECTED;
    ti->selection.focusLine = line;
    ti->selection.firstSelectedLine = line;
    ti->selection.selectedCount = 1;
    Repaint();
    Compare("focused_selection");
}

TEST_F(TreeRenderGolden, MultipleSelectionWithoutFocus) {
    for (const char* text : {"User E2", "User E3", "User E4", "Engineering Server", "User F1"}) {
        int line = LineOf(text);
        if (line >= 0) Entry(line)->state |= LINE_SELECTED;
    }
    Entry(LineOf("Engineering Staff"))->state |= LINE_SELECTED;
    Repaint();
    Compare("multiple_selection");
}

TEST_F(TreeRenderGolden, ScrolledToTheRightEnd) {
    ScrollLineToTop(tree, LineOf("Main Server"));
    PlatPaintAll();
    // Without a horizontal range SB_RIGHT would have nowhere to go, and the picture would not show
    // the right end.
    ASSERT_GT(ti->scroll.hScrollMax, 0);
    ScrollHorizontal(tree, SB_RIGHT);
    Compare("scrolled_right");
}

} // namespace

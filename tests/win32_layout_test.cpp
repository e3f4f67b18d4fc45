// The main window on the Win32 API at the screen's resolution: the client
// area and every control scaled by the window font's measured height against
// the layout's, the font drawn at the resolution's size, the label one
// clipped line; and laid out anew on a monitor of another scale.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "forms/native_access.h"

namespace {

using forms::NativeAccess;

int WindowDpi(HWND window) {
  using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
  const auto call = reinterpret_cast<GetDpiForWindowCall>(
      reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (call != nullptr) return static_cast<int>(call(window));
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi;
}

// The height of the window font at `dpi` as the system measures it.
int MeasuredTextHeight(int dpi) {
  HFONT font = ::CreateFontW(-::MulDiv(11, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                             L"MS Sans Serif");
  HDC screen = ::GetDC(nullptr);
  HGDIOBJ previous = ::SelectObject(screen, font);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(screen, &metrics);
  ::SelectObject(screen, previous);
  ::ReleaseDC(nullptr, screen);
  ::DeleteObject(font);
  return metrics.tmHeight;
}

// The window at each text height its font measures on the test machines
// (wine's substitute for the dialog font measures 12, 16 and 19 pixels at 96,
// 120 and 144 dots per inch), worked out by hand from the layout: each of its
// numbers times the text height over the layout's 13, to the nearest.
// Rectangles are left, top, width, height.
struct Layout {
  int text_height;
  SIZE client;
  RECT label, button1, button2, button4, button3;
};
constexpr Layout kLayouts[] = {
    {12, {187, 83}, {0, 66, 187, 16}, {15, 7, 75, 23}, {96, 7, 77, 23}, {96, 37, 77, 23}, {15, 37, 75, 23}},
    {13, {203, 90}, {0, 72, 203, 17}, {16, 8, 81, 25}, {104, 8, 83, 25}, {104, 40, 83, 25}, {16, 40, 81, 25}},
    {16, {250, 111}, {0, 89, 250, 21}, {20, 10, 100, 31}, {128, 10, 102, 31}, {128, 49, 102, 31}, {20, 49, 100, 31}},
    {19, {297, 132}, {0, 105, 297, 25}, {23, 12, 118, 37}, {152, 12, 121, 37}, {152, 58, 121, 37}, {23, 58, 118, 37}},
};

// The window font's 11 pixels at 96 dots per inch, at each resolution the
// tests use: 11 times the resolution over 96, to the nearest.
struct FontHeight {
  int dpi, pixels;
};
constexpr FontHeight kFontHeights[] = {{96, 11}, {120, 14}, {144, 17}};

RECT PlaceInClient(HWND control) {
  RECT place{};
  ::GetWindowRect(control, &place);
  ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&place), 2);
  return place;
}

class Win32Window : public ::testing::Test {
 protected:
  void SetUp() override {
    application_ = std::make_unique<forms::TApplication>();
    forms::Application->Initialize();
    forms::Application->CreateForm(Form1);
    forms::Application->ShowMainForm();
    forms::Application->ProcessMessages();
    window_ = NativeAccess::Window(*Form1);
  }
  void TearDown() override { application_.reset(); }

  // Checks the window's layout at `dpi`.
  void ExpectLaidOutAt(int dpi) {
    const int text_height = MeasuredTextHeight(dpi);
    std::printf("%d dpi: text height %d\n", dpi, text_height);
    const auto layout = std::find_if(std::begin(kLayouts), std::end(kLayouts),
                                     [&](const Layout& each) { return each.text_height == text_height; });
    ASSERT_NE(layout, std::end(kLayouts)) << "no layout worked out for a text height of " << text_height;
    const auto font = std::find_if(std::begin(kFontHeights), std::end(kFontHeights),
                                   [&](const FontHeight& each) { return each.dpi == dpi; });
    ASSERT_NE(font, std::end(kFontHeights)) << "no font height worked out for " << dpi << " dpi";

    RECT client{};
    ::GetClientRect(window_, &client);
    EXPECT_EQ(client.right, layout->client.cx);
    EXPECT_EQ(client.bottom, layout->client.cy);

    const std::pair<HWND, RECT> controls[] = {
        {NativeAccess::Widget(*Form1->Label1), layout->label},
        {NativeAccess::Widget(*Form1->Button1), layout->button1},
        {NativeAccess::Widget(*Form1->Button2), layout->button2},
        {NativeAccess::Widget(*Form1->Button4), layout->button4},
        {NativeAccess::Widget(*Form1->Button3), layout->button3},
    };
    for (const auto& [control, bounds] : controls) {
      SCOPED_TRACE(bounds.left * 1000 + bounds.top);
      const RECT place = PlaceInClient(control);
      EXPECT_EQ(place.left, bounds.left);
      EXPECT_EQ(place.top, bounds.top);
      EXPECT_EQ(place.right - place.left, bounds.right);
      EXPECT_EQ(place.bottom - place.top, bounds.bottom);

      // The text is drawn in the window font at the resolution's size.
      const auto control_font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
      LOGFONTW description{};
      ASSERT_NE(::GetObjectW(control_font, sizeof description, &description), 0);
      EXPECT_EQ(description.lfHeight, -font->pixels);
    }
  }

  std::unique_ptr<forms::TApplication> application_;
  HWND window_ = nullptr;
};

TEST_F(Win32Window, ScalesToTheScreensResolutionAndTheMeasuredTextHeight) {
  // The resolution the run was set up with, when it says.
  if (const char* expected = std::getenv("CARCOLOR_EXPECTED_DPI"); expected != nullptr) {
    ASSERT_EQ(WindowDpi(window_), std::atoi(expected));
  }
  ExpectLaidOutAt(WindowDpi(window_));
}

TEST_F(Win32Window, LaysItselfOutAnewOnAMonitorOfAnotherScale) {
  const int start = WindowDpi(window_);
  for (const int dpi : {start == 144 ? 96 : 144, 120, start}) {
    SCOPED_TRACE(dpi);
    RECT suggested{40, 30, 0, 0};
    ::SendMessageW(window_, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    ExpectLaidOutAt(dpi);
    RECT frame{};
    ::GetWindowRect(window_, &frame);
    EXPECT_EQ(frame.left, 40);
    EXPECT_EQ(frame.top, 30);
  }
}

// The label's ink as it draws itself into a bitmap: the rows and columns that
// hold anything but the window's colour.
struct Ink {
  int first_row = -1, last_row = -1, first_column = -1, last_column = -1;
};

Ink DrawnInk(HWND label) {
  RECT box{};
  ::GetClientRect(label, &box);
  HDC screen = ::GetDC(label);
  HDC memory = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, box.right, box.bottom);
  HGDIOBJ previous = ::SelectObject(memory, bitmap);
  ::SendMessageW(label, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  Ink ink;
  for (int y = 0; y < box.bottom; ++y)
    for (int x = 0; x < box.right; ++x)
      if (::GetPixel(memory, x, y) != face) {
        if (ink.first_row < 0) ink.first_row = y;
        ink.last_row = y;
        if (ink.first_column < 0 || x < ink.first_column) ink.first_column = x;
        if (x > ink.last_column) ink.last_column = x;
      }
  ::SelectObject(memory, previous);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(label, screen);
  return ink;
}

// The label's text in its font: the height of a line and the width of the
// caption.
SIZE LabelText(HWND label) {
  std::wstring caption(static_cast<std::size_t>(::GetWindowTextLengthW(label)) + 1, L'\0');
  caption.resize(static_cast<std::size_t>(::GetWindowTextW(label, caption.data(), static_cast<int>(caption.size()))));
  HDC dc = ::GetDC(label);
  HGDIOBJ previous = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  SIZE extent{};
  ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
  ::SelectObject(dc, previous);
  ::ReleaseDC(label, dc);
  return {extent.cx, metrics.tmHeight};
}

TEST_F(Win32Window, LabelIsOneCentredLineClippedAtItsEdges) {
  HWND label = NativeAccess::Widget(*Form1->Label1);
  RECT box{};
  ::GetClientRect(label, &box);
  const SIZE text = LabelText(label);
  const int line = text.cy;

  // The notice: one line from the top, its text centred across the label's
  // width. The ink starts where the text does, give or take the first
  // letter's side bearing.
  const Ink notice = DrawnInk(label);
  ASSERT_GE(notice.first_row, 0) << "nothing drawn";
  EXPECT_LT(notice.last_row, line);
  const int text_start = (box.right - text.cx) / 2;
  EXPECT_GE(notice.first_column, text_start);
  EXPECT_LE(notice.first_column, text_start + 2) << "text " << text.cx << " wide in " << box.right;

  // A caption far wider than the label stays one line, cut at both edges; its
  // middle is a line of underscores, which leave no gap between them.
  const std::wstring long_caption = L"Wide " + std::wstring(120, L'_') + L" end";
  ::SetWindowTextW(label, long_caption.c_str());
  const Ink wide = DrawnInk(label);
  ASSERT_GE(wide.first_row, 0) << "nothing drawn";
  EXPECT_LT(wide.last_row, line) << "more than one line";
  EXPECT_EQ(wide.first_column, 0);
  EXPECT_EQ(wide.last_column, box.right - 1);
}

}  // namespace

// Subtitles: the engine (CLSID_ZDSubpic) that holds and renders them, and the two pins of the
// subpicture encoder (CLSID_ZDSubpicEncoder) that send them out as DVD subpictures.
#pragma once

#include <zelto/interface_id.h>

struct SubtitleEntry {
    LONGLONG start; // in units of 100 ns, as is the duration
    LONGLONG duration;
    char16_t text[256]; // terminated; a line feed breaks a line
    // Fractions of the picture. All zero means its bottom fifth.
    float left, top, right, bottom;
    DWORD color; // 0x00RRGGBB; a stream has the colour of its first entry
    DWORD reserved;
};
static_assert(sizeof(SubtitleEntry) == 552);

// The list of entries. Any thread may call it.
ZELTO_INTERFACE_ID(ISubtitle, 7CCAB478, FF9A, 4C9D, 8E59, F22D90D20233);
struct ISubtitle : IUnknown {
    // Replaces the entries with those of a SubRip (.srt), MicroDVD or SubViewer (.sub) file. They
    // are black. Only MicroDVD needs the frame rate. A file over 16 MiB is refused with
    // HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE), and the entries stay.
    virtual HRESULT STDMETHODCALLTYPE LoadFile(LPCWSTR path, double framesPerSecond) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCount(LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddEntry(const SubtitleEntry* entry) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveEntry(LONG index) = 0;
    // First sorts the entries by start time, and ends each before the next starts.
    virtual HRESULT STDMETHODCALLTYPE GetEntry(LONG index, SubtitleEntry* entry) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveAll() = 0;
};

// Rendering, for one thread at a time.
ZELTO_INTERFACE_ID(ISubpic, 9AF9B443, 276B, 47E5, BC89, 65E92B7213DD);
struct ISubpic : ISubtitle {
    // Makes the picture to draw on. The font stays the caller's; null means 28-pixel bold Arial.
    virtual HRESULT STDMETHODCALLTYPE Create(LONG width, LONG height, HFONT font) = 0;
    virtual HRESULT STDMETHODCALLTYPE Destroy() = 0;
    // Gives a DVD subpicture unit that is valid until the next of these three calls. Its size is 0
    // when the placement leaves no room, or the text is too busy for a unit.
    virtual HRESULT STDMETHODCALLTYPE Encode(const SubtitleEntry* entry, LONG* size,
                                             BYTE** unit) = 0;
};

// Offered by the pins "Subpicture 0" and "Subpicture 1"; VFW_E_WRONG_STATE unless the filter is
// stopped. Each starts with an engine that is ready to draw and has one entry, "ZeltoDigital".
ZELTO_INTERFACE_ID(ISPEncoder, F3ED7F4B, 6487, 4D9E, B706, 62EB52931422);
struct ISPEncoder : IUnknown {
    // Takes an engine on which the caller has called Create. S_FALSE if it has no entries.
    virtual HRESULT STDMETHODCALLTYPE SetSubtitle(ISubtitle* subtitle) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSubtitle(ISubtitle** subtitle) = 0;
};

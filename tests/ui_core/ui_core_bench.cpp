// Benchmarks of the skin markup parser and the skin archive reader.
//  1. A generated 2,000-element layout parsed by CSkinXml and by tinyxml2, on
//     the same UTF-8 text in the same run (both walk every element and attribute).
//  2. A skin archive of about 1 MB opened from memory with all its images
//     decoded, beside zlib's raw inflate of the same compressed data.
#include <tinyxml2.h>
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/ui_harness/LayoutFixture.h"
#include "tests/ui_harness/PngFixture.h"
#include "tests/ui_harness/ZipFixture.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinPainter.h"
#include "ui_framework/core/CSkinXml.h"
#include "ui_framework/core/SkinZip.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

// Gives seconds from the performance counter. The frequency is read once, on the first call,
// because it does not change while the system runs; only differences between two results mean
// anything.
double Now() {
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(freq.QuadPart);
}

// Times each call of f on its own and returns the middle of the sorted times, so a slow first run
// or an interrupted one does not shift the result. With 41 runs the index is 20, leaving 20 times
// on each side. The runs argument must be at least 1, since an empty list has no middle.
template <class F>
double MedianMs(int runs, F&& f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        double t0 = Now();
        f();
        times.push_back((Now() - t0) * 1000.0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Loops over siblings and recurses into children, so the stack depth follows the nesting of the
// markup and not the number of elements. An element adds 1 and each non-empty attribute value adds
// 1: an element with the values "a" and "" counts 2. An invalid node yields 0, which ends the
// recursion.
size_t WalkOurs(CSkinXmlNode node) {
    size_t n = 0;
    for (; node.IsValid(); node = node.NextSibling()) {
        ++n;
        int count = node.GetAttributeCount();
        for (int i = 0; i < count; ++i) n += node.GetAttributeValueAt(i)[0] != 0;
        n += WalkOurs(node.FirstChild());
    }
    return n;
}

// Counts by the same rule as WalkOurs, so the two totals can be compared. Text and comment nodes
// are passed over because only element links are followed.
size_t WalkTheirs(const tinyxml2::XMLElement* el) {
    size_t n = 0;
    for (; el; el = el->NextSiblingElement()) {
        ++n;
        for (const tinyxml2::XMLAttribute* a = el->FirstAttribute(); a; a = a->Next()) n += a->Value()[0] != 0;
        n += WalkTheirs(el->FirstChildElement());
    }
    return n;
}

// A noisy image (compresses poorly, like real artwork) of width x height.
std::string NoisyPng(int width, int height, uint32_t seed) {
    std::string px(static_cast<size_t>(width) * height * 4, '\0');
    uint32_t x = seed;
    for (size_t i = 0; i < px.size(); ++i) {
        // The unsigned arithmetic wraps by definition, and the same seed gives the same pixels on
        // every run.
        x = x * 1103515245u + 12345u;
        // The fourth byte of each pixel is fixed at 0xFF. The others take bits 16 to 19 masked
        // away and 20 to 23 kept, which leaves 16 levels from 0x00 to 0xF0; the lowest bits of
        // such a generator repeat too soon to serve as noise.
        px[i] = static_cast<char>((i % 4 == 3) ? 0xFF : (x >> 16) & 0xF0);
    }
    return EncodePng(width, height, px);
}

}  // namespace

int main() {
    // Mask 1 keeps the thread on the first processor, so moves between processors do not disturb
    // the times.
    SetThreadAffinityMask(GetCurrentThread(), 1);

    // ---- Markup parser ------------------------------------------------------
    std::string layout = GenerateLayout(2024, 2000);
    size_t oursCount = 0, theirsCount = 0;
    double ours = MedianMs(41, [&] {
        // The document lives inside the timed function, so its destruction is measured too, as it
        // is for tinyxml2 below.
        CSkinXml xml;
        xml.LoadFromBytes(reinterpret_cast<const BYTE*>(layout.data()), static_cast<DWORD>(layout.size()));
        oursCount = WalkOurs(xml.GetRoot());
    });
    double theirs = MedianMs(41, [&] {
        tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
        doc.Parse(layout.c_str(), layout.size());
        theirsCount = WalkTheirs(doc.RootElement());
    });
    std::printf("layout: %zu bytes, 2000 elements (walked %zu / %zu)\n", layout.size(), oursCount, theirsCount);
    std::printf("  CSkinXml (UTF-8 in, parse + walk):   %8.3f ms\n", ours);
    std::printf("  tinyxml2 (parse + walk):             %8.3f ms\n", theirs);
    std::printf("  ratio ours / tinyxml2:               %8.2f\n", ours / theirs);

    // ---- Skin archive -------------------------------------------------------
    ZipFixture f;
    std::vector<std::wstring> names;
    int i = 0;
    size_t raw = 0;
    while (raw < 1000000) {
        // Widths run from 40 to 159 and heights from 24 to 113; i = 1 gives 77 x 77 and i = 2
        // gives 114 x 40.
        int w = 40 + (i * 37) % 120, h = 24 + (i * 53) % 90;
        std::string png = NoisyPng(w, h, static_cast<uint32_t>(i + 1));
        std::string name = "res/image" + std::to_string(i) + ".png";
        // Every fourth image is stored (0) and the rest are deflated (8), so extraction meets both
        // kinds.
        f.Add(name, png, i % 4 == 0 ? 0 : 8);
        // Widening character by character is correct here because the names are plain ASCII.
        names.push_back(std::wstring(name.begin(), name.end()));
        raw += png.size();
        ++i;
    }
    // These layouts are not put in the names list, so the reading and decoding loops below do not
    // ask for them.
    for (int k = 0; k < 20; ++k) f.Add("skin/layout" + std::to_string(k) + ".xml", GenerateLayout(k, 150));
    std::string archive = f.Build();

    // zlib's raw inflate of every deflated entry, straight from the archive bytes.
    std::vector<std::pair<std::string, size_t>> streams;
    for (const ZipFixtureEntry& e : f.entries)
        if (e.method == 8) streams.emplace_back(RawDeflate(e.data), e.data.size());
    // One 4 MB buffer serves both inflating and extracting, so its allocation is not timed. Each
    // result overwrites the one before it.
    std::string out(4 << 20, '\0');
    double inflateMs = MedianMs(15, [&] {
        for (const auto& s : streams) {
            z_stream z = {};
            // Negative window bits select raw deflate data without a zlib header or checksum, the
            // form ZIP entries use.
            inflateInit2(&z, -MAX_WBITS);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.first.data()));
            z.avail_in = static_cast<uInt>(s.first.size());
            z.next_out = reinterpret_cast<Bytef*>(&out[0]);
            z.avail_out = static_cast<uInt>(out.size());
            inflate(&z, Z_FINISH);
            inflateEnd(&z);
        }
    });

    int decoded = 0, extracted = 0;
    double readMs = MedianMs(15, [&] {
        SkinZipHandle* zip = OpenSkinZip(archive.data(), static_cast<unsigned int>(archive.size()), ZIP_MEMORY);
        extracted = 0;
        for (const std::wstring& name : names) {
            int index;
            SkinZipEntry entry;
            if (FindSkinZipItem(zip, name.c_str(), true, &index, &entry) != ZR_OK) continue;
            DWORD res = ExtractSkinZipItem(zip, index, &out[0], entry.uncompressedSize, ZIP_MEMORY);
            // Either code counts as extracted: the length passed is the entry's full uncompressed
            // size.
            extracted += res == ZR_MORE || res == ZR_OK;
        }
        CloseSkinZip(zip);
    });

    CSkinManager::UseSkinZipInMemory(archive.data(), static_cast<unsigned int>(archive.size()));
    double decodeMs = MedianMs(9, [&] {
        // Reset in each run, so the printed count belongs to the last run and is not a sum over
        // nine.
        decoded = 0;
        for (const std::wstring& name : names) {
            TUiImage* image = CSkinPainter::LoadImageData(name.c_str(), nullptr, 0);
            if (image) {
                ++decoded;
                CSkinPainter::ReleaseImageData(image, true);
            }
        }
    });
    std::printf("archive: %zu bytes, %zu images (%zu bytes of PNG), %d extracted, %d decoded\n", archive.size(),
                names.size(), raw, extracted, decoded);
    std::printf("  zlib raw inflate of the deflated entries: %8.3f ms\n", inflateMs);
    std::printf("  open + find + extract every image:        %8.3f ms\n", readMs);
    std::printf("  open + find + extract + decode to DIBs:   %8.3f ms\n", decodeMs);
    return 0;
}

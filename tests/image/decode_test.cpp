/*
 * Feeds the decoder small files built in memory, most of them holding the same red and blue
 * pixels, and compares the RGBA bytes that come back. The builders make each format by hand or
 * with its library, and samples() pairs every file with its expected pixels. The damage test
 * reuses those samples; the others cover refusals, sizes read without decoding, Radiance's range
 * and the encoders.
 */
#include "image/decode.hpp"

#include <ImfRgbaFile.h>
#include <gmock/gmock.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include "image/encode.hpp"
#include "support/files.hpp"

namespace kestrune {
namespace {

using namespace std::string_literals;
using Pixels = std::vector<std::uint8_t>;
using std::uint16_t;
using test::append_binary;
using test::must;

/// Red beside half-transparent blue.
Image two_pixels() { return {2, 1, {255, 0, 0, 255, 0, 0, 255, 128}}; }

std::string png_file() { return std::string(as_text(must(encode_png(two_pixels())))); }

/// Of its rows, only the first is written.
std::string tiff_file(int height = 1, int compression = COMPRESSION_NONE) {
    // The height is only a claim in the header, so a large one makes a file that holds far less
    // than it says.
    const test::TempDir dir;
    auto* tiff = TIFFOpen((dir / "a.tif").c_str(), "w");
    uint16_t alpha = EXTRASAMPLE_UNASSALPHA;
    for (const auto& [tag, value] : {std::pair{TIFFTAG_IMAGEWIDTH, 2},
                                     {TIFFTAG_IMAGELENGTH, height},
                                     {TIFFTAG_BITSPERSAMPLE, 8},
                                     {TIFFTAG_SAMPLESPERPIXEL, 4},
                                     {TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB},
                                     {TIFFTAG_COMPRESSION, compression}}) {
        TIFFSetField(tiff, tag, value);
    }
    // This tag takes a count and a pointer, so it cannot go through the loop above. Unassociated
    // alpha means that the colors are not multiplied by it.
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &alpha);
    TIFFWriteScanline(tiff, two_pixels().pixels.data(), 0, 0);
    // Closing writes out what the library still holds, so it must come before the file is read.
    TIFFClose(tiff);
    return test::file_text(dir / "a.tif");
}

std::string openexr_file() {
    const test::TempDir dir;
    {
        // 9 and -1 lie outside the displayable range and are expected back as 255 and 0. The
        // picture is one pixel wide and two high, which gives the same bytes in the same order as
        // two side by side.
        const Imf::Rgba pixels[] = {{9.0f, -1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.5f}};
        // The file is complete only once this object is destroyed, hence the inner block before
        // the read.
        Imf::RgbaOutputFile file((dir / "a.exr").c_str(), 1, 2);
        file.setFrameBuffer(pixels, 1, 1);
        file.writePixels(2);
    }
    return test::file_text(dir / "a.exr");
}

std::string grey_jpeg_file() {
    const unsigned char grey = 128;
    unsigned char* encoded = nullptr;
    unsigned long size = 0;
    auto* jpeg = tjInitCompress();
    // The library allocates the output because the pointer is null, so the bytes are copied into
    // the string and then released with tjFree.
    tjCompress2(jpeg, &grey, 1, 0, 1, TJPF_GRAY, &encoded, &size, TJSAMP_GRAY, 100, 0);
    std::string file(encoded, encoded + size);
    tjFree(encoded);
    tjDestroy(jpeg);
    return file;
}

/// The info header and the one row of a 24-bit bitmap: red beside blue.
std::string bitmap_body(int height, int width = 2) {
    std::string body;
    append_binary(body, 40, width, height, uint16_t{1}, uint16_t{24}, 0, 0, 0, 0, 0, 0);
    // Bitmaps store blue first, so red is 0, 0, 255. The six bytes of the row are padded to eight,
    // since rows end on a multiple of four. The literal needs its s suffix, as it contains zero
    // bytes.
    return body + "\0\0\xff\xff\0\0\0\0"s;
}

std::string bmp_file(int width = 2) {
    std::string file = "BM";
    // The pixels start at 14 + 40 = 54, after the file header and the info header, and eight bytes
    // of them make 62. A width other than 2 changes the claim alone.
    append_binary(file, 62, 0, 54);
    // A negative height means that the top row comes first.
    return file + bitmap_body(-1, width);
}

std::string ico_file() {
    auto file = "\0\0\1\0\1\0\2\1\0\0\1\0\x18\0"s;
    // The image takes 40 + 8 + 4 = 52 bytes, header, row and mask, and starts at 22, after 6 bytes
    // of file header and 16 of directory.
    append_binary(file, 52, 22);
    // The height is 2 for a picture of one row, because an icon counts its mask as well. The mask
    // hides the second pixel, whose expected alpha is therefore 0.
    return file + bitmap_body(2) + "\x40\0\0\0"s;
}

std::string dds_file(std::string_view four_cc, const std::string& block, int height = 1, int width = 2) {
    std::string file = "DDS ";
    append_binary(file, 124, 0, height, width);
    // Growing the string fills the gap with zeros, so the unused header fields are zero up to the
    // pixel format at byte 80. The second resize ends the header at byte 128, where the block
    // begins.
    file.resize(80);
    append_binary(file, 4);
    file.append(four_cc).resize(128);
    return file + block;
}

/// Uncompressed 32-bit pixels, as many as `pixels` holds.
std::string masked_dds_file(int height, int width, const std::string& pixels) {
    std::string file = "DDS ";
    append_binary(file, 124, 0, height, width);
    file.resize(80);
    // The masks put red in the lowest byte and alpha in the highest, so pixels are stored in RGBA
    // order.
    append_binary(file, 0, 0, 32, 0xff, 0xff00, 0xff0000, 0xff000000);
    file.resize(128);
    return file + pixels;
}

struct Sample {
    const char* name;
    std::string file;
    Pixels pixels;
};

std::vector<Sample> samples() {
    const Pixels translucent{255, 0, 0, 255, 0, 0, 255, 128}, opaque{255, 0, 0, 255, 0, 0, 255, 255};
    const Pixels black_white{0, 0, 0, 255, 255, 255, 255, 255};
    const auto red_blue_block = "\0\xf8\x1f\0\4\0\0\0"s;
    // The order matters to a later test, which takes the gif by its index. Formats without alpha
    // expect 255 there. In the pam file the second newline is already data, the byte 10, so the
    // pixel is a grey of 10.
    return {
        {"png", png_file(), translucent},
        {"tiff", tiff_file(), translucent},
        {"openexr", openexr_file(), translucent},
        {"jpeg", grey_jpeg_file(), {128, 128, 128, 255}},
        {"bmp", bmp_file(), opaque},
        {"ico", ico_file(), {255, 0, 0, 255, 0, 0, 255, 0}},
        {"gif", "GIF89a\1\0\1\0\x80\0\0\xff\0\0\0\0\0,\0\0\0\0\1\0\1\0\0\2\2\x44\1\0;"s, {255, 0, 0, 255}},
        {"tga", "\0\0\2\0\0\0\0\0\0\0\0\0\2\0\1\0\x20\x08\0\0\xff\xff\xff\0\0\x80"s, translucent},
        {"bc1", dds_file("DXT1", red_blue_block), opaque},
        {"bc3", dds_file("DXT5", "\xff\x80\x08\0\0\0\0\0"s + red_blue_block), translucent},
        {"text bitmap", "P1 2 1\n10", black_white},
        {"packed bitmap", "P4 2 1\n\x80", black_white},
        {"text pixmap", "P3 # note\n2 1 7 7 0 0 0 0 7", opaque},
        {"wide grey map", "P5 2 1 65535\n\0\x20\xff\xff"s, black_white},
        {"pam", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nENDHDR\n\n\x80", {10, 10, 10, 128}},
        {"radiance", "#?RADIANCE\n\n-Y 1 +X 2\n\x80\0\0\x83\0\0\x80\x81"s, opaque},
    };
}

TEST(DecodeImage, ReadsEveryFormatByItsContent) {
    for (const auto& [name, file, pixels] : samples()) {
        SCOPED_TRACE(name);
        const auto image = must(decode_image_bytes(as_bytes(file)));
        // The byte comparison below does not look at the width and height, so their product is
        // checked here.
        EXPECT_EQ(image.pixel_count() * 4, pixels.size());
        EXPECT_THAT(image.pixels, testing::ElementsAreArray(pixels));
    }
}

TEST(DecodeImage, DamageGivesAnErrorOrAWholeImage) {
    for (const auto& sample : samples()) {
        for (std::size_t at = 0; at < sample.file.size(); ++at) {
            auto damaged = sample.file;
            // The mask has bits set, so the byte is certain to change.
            damaged[at] ^= 0x55;
            // Every position gives two files: one with that byte changed and one cut just before
            // it, which at position 0 is empty.
            for (const auto& file : {damaged, sample.file.substr(0, at)}) {
                const auto image = decode_image_bytes(as_bytes(file));
                // Some damage still leaves a readable picture, so success is allowed as long as
                // the buffer fits the size reported.
                EXPECT_TRUE(!image || image->pixels.size() == image->pixel_count() * 4) << sample.name << " at " << at;
            }
        }
    }
}

TEST(DecodeImage, RefusesSizesThatTheDataOrTheBudgetCannotHold) {
    // 70000 x 70000 is 4.9 billion pixels, more than 32 bits can count. The bitmap cut at 55 bytes
    // keeps one of its eight pixel bytes, as they start at 54.
    const std::pair<std::string, const char*> cases[] = {
        {"P6 70000 70000 255\n", "too large"},
        {"P6 0 4 255\n", "no pixels"},
        {"#?RADIANCE\n\n-Y 9000 +X 9000\n\2\2", "truncated"},
        {"\0\0\2\0\0\0\0\0\0\0\0\0\0\x10\0\x10\x20\0abcd"s, "truncated"},
        {bmp_file().substr(0, 55), "truncated"},
        {"solid is no image at all", "could not be determined"},
    };
    for (const auto& [file, message] : cases) {
        const auto image = decode_image_bytes(as_bytes(file));
        // The error may be read only after a failure, so the test stops here if an image came
        // back.
        ASSERT_FALSE(image) << message;
        EXPECT_THAT(image.error().message, testing::HasSubstr(message));
    }
}

TEST(DecodeImage, RefusesAnOpenExrHeaderWhoseValuesEndElsewhereThanItSays) {
    const auto whole = openexr_file();
    // Gives the offset just after an attribute's name, its type and the zero that ends the type;
    // there the four-byte size begins, followed by the value.
    const auto at_value = [&](std::string_view attribute) { return whole.find(attribute) + attribute.size() + 1; };
    auto long_float = whole;
    // Eight bytes, of which the library reads four and takes the next for the end of the header.
    long_float.replace(at_value("pixelAspectRatio\0float"s), 8, "\x08\0\0\0\0\0\x80\x3f\0\0\0\0"s);
    auto large_preview = whole;
    // A thousand by a thousand pixels in no bytes.
    large_preview.insert(at_value("lineOrder\0lineOrder"s) + 5,
                         "preview\0preview\0\x08\0\0\0\xe8\x03\0\0\xe8\x03\0\0"s);

    const std::pair<const char*, std::string> cases[] = {
        {"channel list, kept", test::file_text(test::project_path("fuzz/cases/image/channel-list-past-its-size.exr"))},
        {"float", long_float},
        {"preview", large_preview},
    };
    for (const auto& [name, file] : cases) {
        const auto image = decode_image_bytes(as_bytes(file));
        ASSERT_FALSE(image) << name;
        EXPECT_THAT(image.error().message, testing::HasSubstr("not of the size that it gives")) << name;
    }
}

TEST(DecodeImage, AsksForNoRoomBeforeTheDataCouldHoldTheImage) {
    // Each claims 4096 x 4096 pixels, or a million for the compressed ones, and holds a few bytes of them.
    const auto wide_png = std::string(as_text(must(encode_png({1024, 1024, Bulk<std::uint8_t>(1024 * 1024 * 4)}))));
    auto gif = samples()[6].file;
    // The index in the line above is the gif's place in samples(). Bytes 6 to 9 are its width and
    // height, each set to 0x1000, which is 4096.
    gif.replace(6, 4, "\0\x10\0\x10"s);
    // The bitmap's height sits at byte 14 + 8 = 22 and is set to -4096. The TIFF is two pixels
    // wide, so 2^23 rows claim 16,777,216 pixels, as many as 4096 x 4096.
    const std::pair<const char*, std::string> cases[] = {
        {"dds, kept", test::file_text(test::project_path("fuzz/cases/image/dds-claims-a-huge-image.dds"))},
        {"dds, blocks", dds_file("DXT1", std::string(64, '\x55'), 4096, 4096)},
        {"dds, masked", masked_dds_file(4096, 4096, std::string(64, '\x55'))},
        {"bmp", bmp_file(4096).replace(22, 4, "\0\xf0\xff\xff"s)},
        {"tga", "\0\0\2\0\0\0\0\0\0\0\0\0\0\x10\0\x10\x20\x08\0\0\xff\xff\xff\0\0\x80"s},
        {"gif", gif},
        {"png", wide_png.substr(0, 120)},
        {"binary pixmap", "P6 4096 4096 255\n\1\2\3\4\5\6"s},
        {"binary grey map", "P5 4096 4096 65535\n\1\2\3\4\5\6"s},
        {"packed bitmap", "P4 4096 4096\n\x80\x80\x80"s},
        {"text bitmap", "P1 4096 4096\n1 0 1 0"s},
        {"text pixmap", "P3 4096 4096 255\n1 2 3 4 5 6"s},
        {"pam", "P7\nWIDTH 4096\nHEIGHT 4096\nDEPTH 4\nMAXVAL 255\nENDHDR\n\1\2\3\4"s},
        {"radiance", "#?RADIANCE\n\n-Y 4096 +X 4096\n\2\2\x10\0"s},
        {"tiff", tiff_file(1 << 23)},
        {"tiff, deflated", tiff_file(1 << 23, COMPRESSION_ADOBE_DEFLATE)},
    };
    for (const auto& [name, file] : cases) {
        bool is_asked = false;
        // The callback is asked for leave before room is taken. It notes the question and agrees,
        // so the flag stays false only if the decoder fails before asking.
        const auto image = decode_image_if(as_bytes(file), [&](std::uint64_t) { return is_asked = true; });
        EXPECT_FALSE(image) << name;
        EXPECT_FALSE(is_asked) << name;
    }
}

TEST(DecodeImage, ItsSizeIsReadFromTheHeaderAlone) {
    // Cut short after its header, the file still tells its size, and still fails to decode.
    const auto cut_png = png_file().substr(0, 40);
    // A width of zero and an unknown format both give no size.
    const std::pair<std::string, std::optional<ImageSize>> cases[] = {
        {png_file(), ImageSize{2, 1}}, {grey_jpeg_file(), ImageSize{1, 1}}, {tiff_file(), ImageSize{2, 1}},
        {cut_png, ImageSize{2, 1}},    {"P5 0 4 255\n"s, std::nullopt},     {"not an image"s, std::nullopt},
    };
    for (const auto& [file, size] : cases) EXPECT_EQ(read_image_size(as_bytes(file)), size) << file.substr(0, 8);
    EXPECT_FALSE(decode_image_bytes(as_bytes(cut_png)));
}

TEST(DecodeImage, RadianceKeepsItsRangeThroughRunsAndLiterals) {
    const auto hdr =
        must(decode_radiance(as_bytes("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 8\n\2\2\0\x08"
                                      "\x88\x80\x87\0\1\x40\x88\0\x88\x88"s)));
    // Each pixel has three floats, so these are the last two pixels. Their green is 0 and then 64:
    // the run of zeros must stop in time for the literal after it. Values far above 1 show that
    // nothing was clamped.
    EXPECT_THAT(std::span(hdr.pixels).last(6), testing::ElementsAre(128, 0, 0, 128, 64, 0));
}

TEST(EncodeImage, WebpKeepsSizeAndAlphaAndRefusesAShortBuffer) {
    auto image = two_pixels();
    // The encoding loses detail in the colors, so only the size and the alpha are compared; byte 7
    // is the second pixel's alpha.
    const auto decoded = must(decode_image_bytes(must(encode_webp(image, 80.0f))));
    EXPECT_EQ(decoded.width, 2u);
    EXPECT_EQ(decoded.pixels[7], 128);

    // Two rows would need 16 bytes and the buffer has 8, so both encoders must refuse.
    image.height = 2;
    EXPECT_FALSE(encode_webp(image, 80.0f));
    EXPECT_FALSE(encode_png(image));
}

}  // namespace
}  // namespace kestrune

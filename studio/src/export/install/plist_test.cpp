// The Info.plist of installed plug-ins: the golden text of an AU instrument
// that XML and property-list readers accept, the identifiers, the AU type
// and description, version packing, escaping and reading values back.
#include "studio/src/export/install/plist.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/testing/temp_folder.h"

namespace orvane_studio::export_ {
namespace {

namespace fs = std::filesystem;

Product bass() {
    Product product;
    product.id = "com.orvane.user.bass";
    product.name = "Bass";
    product.vendor = "Me";
    product.version = "1.2.3";
    product.manufacturer = "OvUs";
    product.subtype = "Bass";
    product.instrument = true;
    return product;
}

const char* const kGoldenAuInstrument = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
  <dict>
    <key>CFBundleDevelopmentRegion</key><string>English</string>
    <key>CFBundleExecutable</key><string>Bass</string>
    <key>CFBundleIdentifier</key><string>com.orvane.user.bass.component</string>
    <key>CFBundleInfoDictionaryVersion</key><string>6.0</string>
    <key>CFBundleName</key><string>Bass</string>
    <key>CFBundlePackageType</key><string>BNDL</string>
    <key>CFBundleShortVersionString</key><string>1.2.3</string>
    <key>CFBundleVersion</key><string>1.2.3</string>
    <key>CFBundleSignature</key><string>????</string>
    <key>NSHighResolutionCapable</key><true/>
    <key>NSHumanReadableCopyright</key><string>Me</string>
    <key>OrvaneEngine</key><string>0123456789abcdef</string>
    <key>AudioComponents</key>
    <array>
      <dict>
        <key>name</key><string>Me: Bass</string>
        <key>description</key><string>Bass</string>
        <key>factoryFunction</key><string>wrapAsAUV2_inst0Factory</string>
        <key>manufacturer</key><string>OvUs</string>
        <key>subtype</key><string>Bass</string>
        <key>type</key><string>aumu</string>
        <key>version</key><integer>66051</integer>
        <key>sandboxSafe</key><true/>
        <key>resourceUsage</key>
        <dict>
          <key>temporary-exception.files.all.read-write</key><true/>
        </dict>
      </dict>
    </array>
  </dict>
</plist>
)";

// The exit status of a command over a file holding `text`.
int check_with(const std::string& command, const std::string& text) {
    orvane::testing::TempFolder temp;
    const std::string file = temp.file("Info.plist");
    std::ofstream(file, std::ios::binary) << text;
    return std::system((command + " '" + file + "' >/dev/null 2>&1").c_str());
}

TEST(InfoPlist, AnAuInstrumentIsTheGoldenTextAndParses) {
    const std::string plist = info_plist(bass(), Format::au, "Bass", "0123456789abcdef");
    EXPECT_EQ(plist, kGoldenAuInstrument);
    EXPECT_EQ(check_with("xmllint --noout --nonet", plist), 0);
    EXPECT_EQ(check_with("plistutil -o /dev/null -i", plist), 0);
}

TEST(InfoPlist, IdentifiersTypesAndDescriptions) {
    Product product = bass();
    EXPECT_EQ(plist_value(info_plist(product, Format::vst3, "Bass", ""), "CFBundleIdentifier"),
              "com.orvane.user.bass.vst3");
    EXPECT_EQ(plist_value(info_plist(product, Format::clap, "Bass", ""), "CFBundleIdentifier"),
              "com.orvane.user.bass.clap");
    EXPECT_EQ(info_plist(product, Format::vst3, "Bass", "").find("AudioComponents"),
              std::string::npos);

    product.instrument = false;
    product.description = "Deep & low";
    const std::string effect = info_plist(product, Format::au, "Bass", "");
    EXPECT_NE(effect.find("<key>type</key><string>aufx</string>"), std::string::npos);
    EXPECT_NE(effect.find("<key>description</key><string>Deep &amp; low</string>"),
              std::string::npos);
    // No engine build: an empty string element.
    EXPECT_NE(effect.find("<key>OrvaneEngine</key><string></string>"), std::string::npos);
}

TEST(InfoPlist, VersionsPack) {
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"1", 65536},
        {"1.0.0.7", 65536},
        {"1.0.0", 65536},
        {"1.2", 66048},
        {"x1.2", 512},
        {" 1 . 2 ", 66048},
        {"+1.+2.+3", 66051},
        {"1.-2", 65536},
        {"70000.300.1", 4294967041u},
        {"4294967296.1", 256},
        {"", 0},
    };
    for (const auto& [version, packed] : cases)
        EXPECT_EQ(packed_au_version(version), packed) << version;
}

TEST(InfoPlist, EscapedTextsRoundTripAndControlsAreDropped) {
    orvane::testing::TempFolder temp;
    const fs::path bundle = temp.file("Bass.vst3");
    fs::create_directories(bundle / "Contents");
    Product product = bass();
    product.name = "Bass & <Drums> \"x\" 'y'\x01\x1f\t";
    const std::string plist = info_plist(product, Format::au, "Bass", "");
    std::ofstream(bundle / "Contents/Info.plist") << plist;
    EXPECT_NE(plist.find("Bass &amp; &lt;Drums&gt; &quot;x&quot; 'y'\t"), std::string::npos);
    EXPECT_EQ(plist_string(bundle, "CFBundleName"), "Bass & <Drums> \"x\" 'y'\t");
    EXPECT_EQ(check_with("xmllint --noout --nonet", plist), 0);
    EXPECT_EQ(check_with("plistutil -o /dev/null -i", plist), 0);
    EXPECT_EQ(xml("a\x7f\r\n\x0b"), "a\x7f\r\n");
}

TEST(InfoPlist, ValuesAreReadBySearchingTheText) {
    const std::string without_name =
        "<dict><key>CFBundleExecutable</key><string>Bass</string>"
        "<key>NSHighResolutionCapable</key><true/><key>X</key><string>y</string></dict>";
    EXPECT_EQ(plist_value(without_name, "CFBundleName"), std::nullopt);
    EXPECT_EQ(plist_value(without_name, "NSHighResolutionCapable"), "y");
    EXPECT_EQ(plist_value("<key>A</key><string>open", "A"), std::nullopt);
    EXPECT_EQ(plist_value("<key>A</key>", "A"), std::nullopt);
    EXPECT_EQ(plist_value("<key>A</key><string>&amp;lt;</string>", "A"), "&lt;");
    EXPECT_EQ(plist_string("/nonexistent/Bass.vst3", "A"), std::nullopt);
}

}  // namespace
}  // namespace orvane_studio::export_

// Audio packages: corrupt fixtures through the game's package reader and
// through dumkin-data give the same verdict; a package the game loads dumps
// to JSON that builds back to the same bytes.
#include "verdict_test.h"

#include "Quendle/Bravik/Audio/audio_package.h"
#include "audiopkg_writer.h"

using verdict_test::row;

TEST(AudioPkgVerdict, Packages)
{
    const nlohmann::ordered_json J = nlohmann::ordered_json::parse(R"({
      "sounds": [{"name": "beep", "tone": {"frequency": 440, "seconds": 0.05}, "amplitude": [0, 128, 255],
                  "markers": [5, 9]},
                 {"name": "wide", "tone": {"frequency": 300, "seconds": 0.02, "channels": 2}, "format": "pcm"},
                 {"name": "song", "tone": {"frequency": 200, "seconds": 0.05}, "stream": true}],
      "descriptors": [{"kind": "single", "params": {"volume": 0.5, "priority": 7}, "entries": [{"sound": "beep"}]},
                      {"kind": "layered", "entries": [{"sound": "beep"}, {"sound": "wide", "delay": 0.5}]},
                      {"kind": "weighted", "entries": [{"sound": "song", "threshold": 30000}, {"sound": "wide"}]}],
      "identifiers": [{"name": "beep", "descriptor": 0}, {"name": "Layers", "descriptor": 1},
                      {"name": "W", "descriptor": 2}]})");
    audiopkg_package P;
    std::string Error;
    ASSERT_TRUE(audiopkg_FromJson(J, "", P, Error)) << Error;
    std::vector<uint8_t> Good;
    ASSERT_TRUE(audiopkg_Build(P, Good, Error)) << Error;
    const std::vector<row> Rows = {
        {"as written", Good, true, ""},
        // The type-1 record size (no type-1 records): stored, never used; the
        // dump carries it as a patch over the writer's layout.
        {"a type-1 record size of its own", verdict_test::Put32(Good, 228, 90), true, ""},
        {"identifier count past the file", verdict_test::Put32(Good, AUDIOPKG_AT_IDENTIFIER_COUNT, 90000), false, ""},
        {"descriptor count past the file", verdict_test::Put32(Good, AUDIOPKG_AT_DESCRIPTOR_COUNT, 90000), false, ""},
        {"string table past the file", verdict_test::Put32(Good, AUDIOPKG_AT_STRING_SIZE, 0x7FFFFF00), false, ""},
        {"hot records past the file", verdict_test::Put32(Good, AUDIOPKG_AT_HOT_RECORD_COUNT, 5000), false, ""},
        {"records shorter than their fields", verdict_test::Put32(Good, AUDIOPKG_AT_HOT_RECORD_SIZE, 20), false, ""},
        {"cut inside the data", verdict_test::Cut(Good, Good.size() - 30), false, ""},
        {"cut inside the header", verdict_test::Cut(Good, 100), false, ""},
    };
    verdict_test::Table("audiopkg", ".audiopkg", Rows,
                        [](const std::string& Path, const std::vector<unsigned char>&) {
                            audio_package Package;
                            return Package.Init(Path.c_str()) != 0;
                        });
}

// A music package whose title and track names fill their 32 bytes with no end:
// read cut, with a line from the game and the tool alike.
TEST(AudioPkgVerdict, MusicNamesWithoutTheirEnd)
{
    audiopkg_package P;
    std::string Error;
    ASSERT_TRUE(audiopkg_FromJson(nlohmann::ordered_json::parse(R"({
      "sounds": [{"name": "calm", "tone": {"frequency": 220, "seconds": 0.05}}],
      "descriptors": [{"kind": "single", "entries": [{"sound": "calm"}]}],
      "identifiers": [{"name": "MUSIC_Calm", "descriptor": 0}],
      "music": {"name": "AMBIENTOUTDOOR", "tracks": [{"value": 10, "name": "MUSIC_Calm"},
                                                    {"value": 20, "name": "MUSIC_Calm"}]}})"),
                                  "", P, Error))
        << Error;
    std::vector<uint8_t> Good;
    audiopkg_layout Layout;
    ASSERT_TRUE(audiopkg_Build(P, Good, Error, &Layout)) << Error;
    const size_t Music = Layout.MusicAt; // the file offset of the 32-byte header
    std::vector<uint8_t> NoEnds = Good;
    std::fill(NoEnds.begin() + Music, NoEnds.begin() + Music + 32, 'T');
    std::fill(NoEnds.begin() + Music + 33, NoEnds.begin() + Music + 64, 'N');
    std::fill(NoEnds.begin() + Music + 65, NoEnds.begin() + Music + 96, 'N');
    const std::vector<row> Rows = {
        {"as written", Good, true, ""},
        {"names without their end", NoEnds, true, "2 track names are not ended within their 31 bytes"},
    };
    verdict_test::Table(
        "audiopkg", ".audiopkg", Rows,
        [](const std::string& Path, const std::vector<unsigned char>&) {
            audio_package Package;
            return Package.Init(Path.c_str()) != 0;
        },
        false);
}

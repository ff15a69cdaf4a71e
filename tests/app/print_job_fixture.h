// The print job against the fake driver library: a private profile, swap and
// library folder per test, layers with known rows, the library's record of
// loads, calls and rows, and the messages the user saw.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "app/printing/DriverModule.h"
#include "app/printing/PrinterModels.h"
#include "engine/RasterImage.h"
#include "engine/TileCache.h"
#include "platform/StringTable.h"
#include "resources/app/AppStrings.h"
#include "recording_services.h"
#include "tests/engine/progress_recording_host.h"

namespace corvale::test {

constexpr int kR920AModel = 7;

// What the fake library recorded: one token per load, unload and call
// ("start 100x1", "can 0", "write 1", "flush 1", "cancel", "setup"), and the
// rows handed to QelWriteOne in hex, layers 0 to 3 ("-" for null).
struct LibraryRecord {
    std::string calls;
    std::vector<std::vector<std::string>> rows;
};

// The fake driver library installed as the libraries of the models in a
// folder of its own, which theDriverModule loads from while this object lives.
class CFakeDriverLibrary {
public:
    explicit CFakeDriverLibrary(const std::filesystem::path& folder)
        : m_folder(folder), m_savedFolder(theDriverModule.Folder())
    {
        std::filesystem::create_directories(m_folder / "lib");
        ::setenv("FAKE_QEL_LOG", (m_folder / "calls.log").c_str(), 1);
        ::setenv("FAKE_QEL_CONFIG", (m_folder / "answers.txt").c_str(), 1);
        theDriverModule.SetFolder(m_folder / "lib");
    }
    ~CFakeDriverLibrary()
    {
        theDriverModule.Free();
        theDriverModule.SetFolder(m_savedFolder);
    }
    CFakeDriverLibrary(const CFakeDriverLibrary&) = delete;
    CFakeDriverLibrary& operator=(const CFakeDriverLibrary&) = delete;

    // The fake library (or a variant lacking one export) as the model's library.
    void Install(const std::string& variant, int model)
    {
        std::filesystem::copy_file(std::filesystem::path(FAKE_QEL_DIR) / (variant + ".so"),
                                   m_folder / "lib" / PrinterLibraryFile(model),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // Lines "QelCanWriteNext=0 0 1" for the next load.
    void SetAnswers(const std::string& lines) { std::ofstream(m_folder / "answers.txt") << lines; }

    // What the library recorded since the last call.
    LibraryRecord Record()
    {
        LibraryRecord record;
        const auto path = m_folder / "calls.log";
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string name, word;
            words >> name;
            std::string token;
            if (name == "load" || name == "unload") {
                token = name;
            } else if (name == "QelStartTask") {
                std::string width, height, arrow, answer;
                words >> width >> height >> arrow >> answer;
                token = "start " + width + "x" + height + " " + answer;
            } else if (name == "QelCanWriteNext" || name == "QelTaskFlush") {
                std::string arrow, answer;
                words >> arrow >> answer;
                token = (name == "QelCanWriteNext" ? "can " : "flush ") + answer;
            } else if (name == "QelWriteOne") {
                std::vector<std::string> rows(4);
                std::string arrow, answer;
                words >> rows[0] >> rows[1] >> rows[2] >> rows[3] >> arrow >> answer;
                record.rows.push_back(rows);
                token = "write " + answer;
            } else if (name == "QelCancelTask") {
                token = "cancel";
            } else if (name == "QelDriverSet") {
                token = "setup";
            } else {
                token = "?" + line;
            }
            record.calls += (record.calls.empty() ? "" : ", ") + token;
        }
        in.close();
        std::filesystem::remove(path);
        return record;
    }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_savedFolder;
};

// The engine host of a job: key presses from a queue, messages through the
// services as the program's host shows them.
class CJobHost : public CRecordingHost {
public:
    void ShowMessage(const std::string& text) override { AppMessageBox(text); }
};

class PrintJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvale-print-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        std::filesystem::create_directories(m_folder / "swap");
        ::setenv("CORVALE_PROFILE_DIR", m_folder.c_str(), 1);
        RegisterAppStrings();
        SetLanguage(Language::English);
        SetServices(&services);
        theTileCache.Init(UINT64_MAX, 0, (m_folder / "swap").string() + "/");
        m_library = std::make_unique<CFakeDriverLibrary>(m_folder);
        InstallLibrary("fake_qel", kR920AModel);
    }
    void TearDown() override
    {
        m_library.reset();
        m_pointers.clear();
        m_expected.clear();
        m_layers.clear();
        SetServices(nullptr);
        services = RecordingServices();
        UseLocaleLanguage();
        std::filesystem::remove_all(m_folder);
    }

    void InstallLibrary(const std::string& variant, int model) { m_library->Install(variant, model); }
    void SetAnswers(const std::string& lines) { m_library->SetAnswers(lines); }
    LibraryRecord Record() { return m_library->Record(); }

    // A one-bit layer of random rows; its rows as the program must hand them
    // over, (width + 31) / 32 * 4 bytes with the bits past the width clear.
    CRasterImage* AddLayer(int width, int height, unsigned seed, int bits = 1)
    {
        auto image = std::make_unique<CRasterImage>();
        image->CreateBlank(width, height, uint16_t(bits), 0xFFFFFF);
        std::vector<std::string> expected;
        if (bits == 1) {
            std::mt19937 random(seed);
            const size_t bytes = size_t(width + 31) / 32 * 4;
            for (int y = 0; y < height; ++y) {
                std::vector<uint8_t> row(bytes);
                for (auto& b : row)
                    b = uint8_t(random());
                image->PutPackedRow(row.data(), y);
                for (size_t x = size_t(width); x < bytes * 8; ++x)
                    row[x / 8] &= uint8_t(~(0x80 >> (x % 8)));
                expected.push_back(Hex(row));
            }
        }
        m_expected.push_back(expected);
        m_layers.push_back(std::move(image));
        m_pointers.push_back(m_layers.back().get());
        return m_layers.back().get();
    }
    void AddPlanes(int width, int height)
    {
        for (unsigned k = 0; k < 4; ++k)
            AddLayer(width, height, 11 + k);
    }
    std::vector<CRasterImage*>& Layers() { return m_pointers; }

    // Rows y of the layers, as the library must have received them.
    std::vector<std::string> ExpectedRow(int y) const
    {
        std::vector<std::string> row;
        for (const auto& layer : m_expected)
            row.push_back(layer[size_t(y)]);
        return row;
    }

    static std::string Hex(const std::vector<uint8_t>& bytes)
    {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        for (uint8_t b : bytes) {
            text += digits[b >> 4];
            text += digits[b & 15];
        }
        return text;
    }

    // The texts of these ids, as the user must have seen them.
    static std::vector<std::string> Texts(const std::vector<int>& ids)
    {
        std::vector<std::string> texts;
        for (int id : ids)
            texts.push_back(LoadString(id));
        return texts;
    }

    RecordingServices services;
    std::filesystem::path m_folder;
    std::unique_ptr<CFakeDriverLibrary> m_library;
    std::vector<std::unique_ptr<CRasterImage>> m_layers;
    std::vector<CRasterImage*> m_pointers;
    std::vector<std::vector<std::string>> m_expected;
};

} // namespace corvale::test

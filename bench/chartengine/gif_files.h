// The 100 GIF files of the export runs: fresh names in a folder of their
// own, removed with it at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

class GifFiles {
public:
    static constexpr int kCount = 100;

    explicit GifFiles(const char *stem) {
        std::string folder = std::filesystem::temp_directory_path().string() + "/" + stem + "_XXXXXX";
        if (mkdtemp(folder.data())) m_folder = folder;
        for (int i = 0; i < kCount; ++i) m_paths.push_back(m_folder + "/chart" + std::to_string(i) + ".gif");
    }
    ~GifFiles() {
        std::error_code ignored;
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
    }
    GifFiles(const GifFiles &) = delete;
    GifFiles &operator=(const GifFiles &) = delete;

    bool Made() const { return !m_folder.empty(); }
    const std::vector<std::string> &Paths() const { return m_paths; }

private:
    std::string m_folder;
    std::vector<std::string> m_paths;
};

#pragma once

namespace ZELM {

// Process-wide persistence settings.
class RVPersist {
public:
    // Level at which every optional element of the tagged text is written.
    static constexpr int DEFAULT_EXTRACTOR_FORMAT = 3;

    // Made on first use and never freed, so writers may use it during static destruction.
    static RVPersist& instance();

    int getExtractorFormat() const noexcept { return extractorFormat_; }
    // The program keeps the default; tests pick the other levels.
    void setExtractorFormat(int level) noexcept { extractorFormat_ = level; }

    RVPersist(const RVPersist&) = delete;
    RVPersist& operator=(const RVPersist&) = delete;

private:
    RVPersist() = default;

    int extractorFormat_ = DEFAULT_EXTRACTOR_FORMAT;
};

} // namespace ZELM

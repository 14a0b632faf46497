#include "app/rv_data_view_doc.h"

#include <filesystem>
#include <system_error>

#include "app/render/gl_data_container.h"
#include "app/unit_system.h"
#include "core/scan_set.h"

namespace {

// The working directory at start-up; empty when it cannot be read, so the first log entry asks for a
// file instead.
std::filesystem::path startDirectory() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::filesystem::path() : folder;
}

} // namespace

// Members are built in declaration order: open dialog, renderer, lists, nominal feature, transform,
// then the log in the current directory. The renderer is always there: a failed allocation fails
// the construction.
CRVDataViewDoc::CRVDataViewDoc(UserInterface& ui)
    : ui_(ui), renderer_(std::make_unique<GLDataContainer>()), log_(ui, startDirectory()) {
    log_.writeStartEntry();
}

CRVDataViewDoc::~CRVDataViewDoc() {
    renderer_.reset();
    deleteAllScanSets();
    pointTags_.clear();
}

void CRVDataViewDoc::deleteAllScanSets() {
    for (ScanSet* set : scanSets_) {
        delete set;
    }
    scanSets_.clear();
}

void CRVDataViewDoc::showScanSets() {
    renderer_->buildVertexArrays(scanSets_, true, false);
}

void CRVDataViewDoc::addPointTag(const MeasuredPoint& tag) {
    if (pointTags_.empty()) {
        renderer_->setPointTags(&pointTags_);
    }
    pointTags_.push_back(tag);
    ui_.updateAllViews();
}

std::string CRVDataViewDoc::unitName() const {
    return UnitSystem::instance().getLabel();
}

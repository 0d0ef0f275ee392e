#pragma once

#include <QString>

#include <filesystem>
#include <span>
#include <string>
#include <utility>

namespace kilvar {

class DetailTripsModel;
class DownloadManager;
class Prompter;

// What "Export..." did: the file written (empty when nothing was) and a line for the status bar.
struct ExportOutcome {
    std::filesystem::path file;
    QString text;
};

// "Export...": asks for a file name and type, starting in `folder`, and writes the trips the grid
// lists, in record order: as CSV with the texts the grid shows them with, or as a GPX or KML map
// file with their points from the store. A name whose extension does not fit the type gets the
// type's; a file that cannot be written is reported, and so is a name that leads to one of the
// inputs (the files the trips were read with, each with what it is), which is not written.
ExportOutcome exportListedTrips(const DetailTripsModel& model, const DownloadManager& store,
                                Prompter& prompter, const std::filesystem::path& folder,
                                std::span<const std::pair<std::string, std::filesystem::path>> inputs = {});

}  // namespace kilvar

#pragma once

#include <filesystem>

namespace kilvar {

class DetailTripsModel;
class Prompter;

// "Export...": asks for a file name and writes the trips the grid lists, in record order, with the
// texts the grid shows them with. A name whose extension is not ".csv" gets it; a file that cannot
// be written is reported.
void exportListedTrips(const DetailTripsModel& model, Prompter& prompter,
                       const std::filesystem::path& folder);

}  // namespace kilvar

// The plain opponents more than one benchmark sets the program against: what the least any
// program pays for the same work, written straight against SQLite and the system.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace vnt::bench {

// Every column of every row of the statement, as a reader that uses them would; the sum of the
// numbers.
inline double readEveryValue(sqlite3_stmt *st)
{
    double sum = 0;
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int i = 0; i < columns; ++i)
            if (sqlite3_column_type(st, i) == SQLITE_TEXT)
                benchmark::DoNotOptimize(sqlite3_column_text(st, i));
            else
                sum += sqlite3_column_double(st, i);
    return sum;
}

// What the multiple evaluation's data step reads: the active records by name, then for 500
// records at a time the same columns of A2, E3 and E4 by record id in the order of record and
// section number.
inline double readActiveSections(sqlite3 *db)
{
    static const char *const tables[][2] = {{"A2", "DEZ,PER,BRZ,NTZ,AUZ,PPZ,STZ"},
                                            {"E3", "KENT,KENV,KENL,KENF,ZKT,ZKV,ZKL,ZKF"},
                                            {"E4", "KENG"}};
    std::vector<int> ids;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT ID FROM E1 WHERE AKT AND ID > 0 ORDER BY KEN", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    double sum = 0;
    for (size_t first = 0; first < ids.size(); first += 500) {
        std::string list;
        for (size_t i = first; i < std::min(ids.size(), first + 500); ++i)
            list += (list.empty() ? "" : ",") + std::to_string(ids[i]);
        for (const auto &t : tables) {
            const std::string sql = std::string("SELECT ID,I2,") + t[1] + " FROM " + t[0] + " WHERE ID IN (" + list
                                  + ") ORDER BY ID,I2";
            sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
            sum += readEveryValue(st);
            sqlite3_finalize(st);
        }
    }
    return sum;
}

// `cp`, then fdatasync of the copy; false when the copy could not be flushed.
inline bool copyAndFlush(const std::string &source, const std::string &target)
{
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    const bool flushed = fd >= 0 && ::fdatasync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return flushed;
}

// The timed loop of that opponent: each copy starts with nothing dirty in the system's caches.
inline void timeCopyAndFlush(benchmark::State &state, const std::string &source, const std::string &target)
{
    for (auto _ : state) {
        state.PauseTiming();
        ::sync();
        state.ResumeTiming();
        if (!copyAndFlush(source, target))
            state.SkipWithError("fdatasync failed");
    }
}

} // namespace vnt::bench

// ODBC data sources through the unixODBC driver manager: the machine's data
// source names, a connection, its table list and the rows of one table.
//
// A table is read only under a name that the data source's own table list
// holds, and the name goes into the SELECT quoted as an identifier, so a
// name from a definition can never change what the statement does.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zq::conversion::odbc {

// The data source names the driver manager knows (user and system DSNs).
std::vector<std::string> dataSources();

// "name" with embedded quotes doubled, for use as an SQL identifier.
std::string quoteIdentifier(std::string_view name);

struct Column {
    std::string name;
    enum class Kind { Text, Number, Date, Other } kind = Kind::Other;
    std::string typeName;                 // the data source's name of the type
    long length = 0;                      // the column size the data source gives
    int decimals = 0;                     // the decimal digits it gives (numbers)
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects to a data source by name; false with error() set when it fails.
    bool open(std::string_view dsn);
    bool isOpen() const;
    const std::string& error() const { return error_; }

    // The tables (and views) of the data source.
    std::vector<std::string> tables();
    // The columns and all rows of `table`, which must be one of tables()
    // (compared without regard to case; the listed spelling is used). Each
    // value is the column's text; SQL NULL is "". False with error() set.
    bool readTable(std::string_view table, std::vector<Column>& columns,
                   std::vector<std::vector<std::string>>& rows);

    // Deletes every row of `table` (one of tables()); `deleted` is how many
    // the data source removed. False with error() set.
    bool purgeTable(std::string_view table, long& deleted);
    // Drops `table` (one of tables()). False with error() set.
    bool dropTable(std::string_view table);

private:
    // The listed spelling of `table`, "" (error() set) when it is not listed.
    std::string listed(std::string_view table);
    bool execute(const std::string& sql, long* rows);
    struct Handles;
    std::unique_ptr<Handles> h_;
    std::string error_;
};

}  // namespace zq::conversion::odbc

// The engine's own switches that every connection of the program gets as it opens, whoever opens
// it (the accessor, the machinery's checks and copies, the demo command): nothing of a database's
// schema but its tables and indexes runs on it. The installation's databases lie in folders that
// other users write; a trigger or a view one of them put into a database would otherwise run in
// this user's session, with this user's rights, on what this user reads and writes. No trigger
// fires, no view is read and no CHECK constraint is evaluated (the program's own schema has none
// of them), the schema is not trusted to call functions with side effects, and no statement may
// deliberately corrupt the file. What of a schema no switch keeps from running is looked for
// before a file is used (SchemaLook.h).
#pragma once

namespace vnt::db {

// Has every connection opened from now on get the switches; done once, with the file layer.
void useEngineSwitches();

} // namespace vnt::db

// The relations between document size, print size and reduce/enlarge on printers whose largest
// paper is A4 class, and between tab stock printing and the shifted print position, installed
// as wrapping items on every model load.
#ifndef CAPSDB_DERIVED_PRINT_SIZE_RULES_H_
#define CAPSDB_DERIVED_PRINT_SIZE_RULES_H_

namespace capsdb {

class ItemTable;

// Value rules on "reduceenlarge" and "printsize".
void InstallPrintSizeRules(ItemTable* model);
// Setter rules on "standardpages_tabstockprinting" and "documentsize".
void InstallTabStockRules(ItemTable* model);

}  // namespace capsdb

#endif  // CAPSDB_DERIVED_PRINT_SIZE_RULES_H_

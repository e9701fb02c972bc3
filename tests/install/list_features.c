/* A driver's first program: list the features of a model from the installed library. */
#include <capsdb/capsdb.h>
#include <stdio.h>

int main(void) {
  CDB_HANDLE db = CDB_CreateObject(u"Zorel Quillet M420", NULL, NULL, u"", 0, 0, NULL);
  if (db == NULL) return 1;
  CDB_NameRecord* names = CDB_GetFeatureNameList(db);
  int count = 0;
  for (CDB_NameRecord* n = names; n != NULL; n = n->next, ++count) {
    for (const CDB_WCHAR* c = n->name; *c; ++c) putchar((char)*c);
    putchar('\n');
  }
  CDB_ReleaseList(names);
  CDB_ReleaseObject(db);
  return count > 0 ? 0 : 2;
}

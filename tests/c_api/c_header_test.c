/* Compiled as C: the public header must be usable from a plain C driver. */
#include <stdio.h>
#include <string.h>

#include "capsdb/capsdb.h"

static int failures = 0;

/* A failed check is only counted, so one run reports all failures and main turns the count into
   the exit code. */
static void check(int condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

int main(void) {
  static const CDB_WCHAR unknown[] = {'n', 'o', ' ', 's', 'u', 'c', 'h', 0};
  /* An empty login is still a valid pointer, so the "undescribed model" check fails on the model
     name and not on a null argument. */
  static const CDB_WCHAR login[] = {0};
  CDB_RangeRecord range;

  /* On a little-endian machine the number is stored as 4E 41 4D 45, which reads N A M E in memory. */
  check(CDB_TAG_NAME == 0x454D414Eu, "NAME tag is the bytes N A M E");
  check(CDB_CreateObject(NULL, NULL, NULL, login, 0, 0, NULL) == NULL, "null model name");
  check(CDB_CreateObject(unknown, NULL, NULL, NULL, 0, 0, NULL) == NULL, "null login name");
  check(CDB_CreateObject(unknown, NULL, NULL, login, 0, 0, NULL) == NULL, "undescribed model");
  check(CDB_GetFeatureNameList(NULL) == NULL, "feature list of a null handle");
  check(CDB_GetItem(NULL, unknown) == NULL, "item of a null handle");
  check(CDB_SetItemCurrentValue(NULL, unknown, unknown, 0) == 0, "set on a null handle");
  check(CDB_DoUpdateNow(NULL) == 6, "update of a null handle");
  CDB_ReleaseObject(NULL);
  CDB_ReleaseList(NULL);
  CDB_ReleaseStream(NULL);
  memset(&range, 0, sizeof range);
  range.tag = CDB_TAG_RANG;
  /* The record lives on the stack, so a release that tried to free it would be an error. */
  CDB_ReleaseList(&range); /* nested kinds are left alone */
  check(range.tag == CDB_TAG_RANG, "a RANG record is not touched");
  if (failures == 0) printf("C header: all checks passed\n");
  return failures == 0 ? 0 : 1;
}

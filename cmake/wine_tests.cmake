# The end-to-end tests once more, against the Windows program under wine.
# Configure with -DDCR_WINDOWS_PROGRAM=/path/to/dcr.exe (make test does so
# when MinGW-w64 and wine are installed). Each of these tests runs the Linux
# test binary, which starts `wine dcr.exe` for every run of the program.
set(DCR_WINDOWS_PROGRAM "" CACHE FILEPATH
    "dcr.exe to run the end-to-end tests against under wine")
# A wine prefix holds a copy of Windows' system folder (about 700 MB), so all
# builds of the user share one.
set(DCR_WINE_PREFIX "$ENV{HOME}/.cache/dcr/wine-prefix" CACHE PATH
    "wine prefix for the tests of the Windows program")

if(DCR_WINDOWS_PROGRAM)
  find_program(DCR_WINE wine REQUIRED)
  # As a Japanese Windows (ANSI code page 932, whatever the host's locale),
  # headless: no Mono or Gecko installer to offer, no debug messages.
  set(wine_env LC_ALL=ja_JP.UTF-8 WINEPREFIX=${DCR_WINE_PREFIX} WINEDEBUG=-all
      WINEDLLOVERRIDES=mscoree,mshtml=)
  # Creating the prefix takes seconds; do it once before the tests start
  # their programs side by side.
  get_filename_component(wine_prefix_parent ${DCR_WINE_PREFIX} DIRECTORY)
  add_test(NAME wine.prefix
           COMMAND sh -c "mkdir -p \"$1\" && shift && exec \"$@\"" sh
                   ${wine_prefix_parent} ${CMAKE_COMMAND} -E env ${wine_env}
                   ${DCR_WINE} wineboot --init)
  set_tests_properties(wine.prefix PROPERTIES FIXTURES_SETUP wine_prefix)
  # Every criterion of every pair of example orbits, compared bit for bit
  # with the Linux build: the tables print two decimals and would hide a
  # float that rounds differently.
  get_filename_component(windows_dir ${DCR_WINDOWS_PROGRAM} DIRECTORY)
  set(examples ${CMAKE_SOURCE_DIR}/examples)
  add_test(NAME wine.CriteriaBitsOfTheExamples
           COMMAND sh -c [[
             bits=$1 a=$2 b=$3 c=$4 d=$5; shift 5
             "$bits" "$a" "$b" "$c" "$d" >criteria-linux.txt &&
             "$@" "$a" "$b" "$c" "$d" >criteria-windows.txt &&
             diff criteria-linux.txt criteria-windows.txt]] sh
                   $<TARGET_FILE:dcr_criteria_bits>
                   ${examples}/lyrids.txt ${examples}/geminids.txt
                   ${examples}/twofile/KIDO-OYA.out
                   ${examples}/twofile/KIDO-ALL.out
                   ${CMAKE_COMMAND} -E env ${wine_env} ${DCR_WINE}
                   ${windows_dir}/dcr_criteria_bits.exe)
  set_tests_properties(wine.CriteriaBitsOfTheExamples PROPERTIES
                       FIXTURES_REQUIRED wine_prefix)

  # The locale goes into the tests' own environment, where a test may set
  # another for a run (the language of the commands' messages); the rest
  # into the command that starts the program.
  list(REMOVE_ITEM wine_env LC_ALL=ja_JP.UTF-8)
  list(JOIN wine_env " " wine_env_words)
  gtest_discover_tests(dcr_tests
    TEST_PREFIX wine.
    TEST_FILTER *EndToEnd*
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ENVIRONMENT
        "DCR_PROGRAM=env ${wine_env_words} ${DCR_WINE} ${DCR_WINDOWS_PROGRAM}"
      ENVIRONMENT_MODIFICATION LC_ALL=set:ja_JP.UTF-8
      FIXTURES_REQUIRED wine_prefix)
endif()

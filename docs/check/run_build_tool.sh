#!/usr/bin/env bash
# The Maven set-up of testing.md, run as a lab's project would run it: the page's XML block, with the
# package's folder this build installed in a fresh prefix, inside a minimal project whose tests are the
# guide's example tests and two classes that check the settings themselves (-Xcheck:jni in the forked JVM,
# the DC222 and the DP210 each in a JVM of its own). Maven resolves its plugins and JUnit from Debian's own
# Maven repository, the one repository reachable here: Surefire's version is set to the one it holds. The
# page's Gradle block is checked for the same folders, as no Gradle that runs on this JDK can be installed.
# Usage: run_build_tool.sh CMAKE BUILD_DIR RUN_JVM TESTING_PAGE LABAPP_FOLDER SETTINGS_TESTS_FOLDER
set -eu
cmake=$1
build=$2
run_jvm=$3
page=$4
labapp=$5
settings_tests=$6
debian_repo=/usr/share/maven-repo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL $*"; exit 1; }

command -v mvn >/dev/null || fail "no mvn: scripts/install-deps.sh installs Debian's maven"
"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }

# The page's block, as a user pastes it into a pom, its folder the installed tree.
marker='<!-- The block below runs in the test docs_build_tools, with bridges.home the installed tree. -->'
block=$(awk -v marker="$marker" '$0 == marker { on = 1; next } on && /^```xml/ { next } on && /^```/ { exit } on' "$page")
[ -n "$block" ] || fail "$page has no Maven block after the marker"
newest() { # the newest version folder of an artifact in Debian's repository that holds a jar
  local dir=$debian_repo/$1 version
  for version in $(ls "$dir" | sort -V -r); do
    ls "$dir/$version"/*.jar >/dev/null 2>&1 && { echo "$version"; return; }
  done
  fail "Debian's Maven repository has no $1 (scripts/install-deps.sh installs it)"
}
surefire=$(newest org/apache/maven/plugins/maven-surefire-plugin)
jupiter=$(newest org/junit/jupiter/junit-jupiter-engine)
grep -q '<artifactId>maven-surefire-plugin</artifactId><version>[^<]*</version>' <<<"$block" ||
  fail "the Maven block does not set Surefire's version (Maven 3.8's default Surefire runs no JUnit 5 test)"
block=$(sed -e "s|<bridges.home>[^<]*</bridges.home>|<bridges.home>$work/prefix</bridges.home>|" \
            -e "s|\(<artifactId>maven-surefire-plugin</artifactId><version>\)[^<]*|\1$surefire|" <<<"$block")
project=$work/project
mkdir -p "$project/src/test/java"
{
  echo '<project xmlns="http://maven.apache.org/POM/4.0.0">'
  echo '<modelVersion>4.0.0</modelVersion>'
  echo '<groupId>lab</groupId><artifactId>lab-tests</artifactId><version>1</version>'
  echo '<properties><maven.compiler.release>17</maven.compiler.release><project.build.sourceEncoding>UTF-8</project.build.sourceEncoding></properties>'
  sed "s|</dependencies>|<dependency><groupId>org.junit.jupiter</groupId><artifactId>junit-jupiter-engine</artifactId><version>$jupiter</version><scope>test</scope></dependency></dependencies>|" <<<"$block"
  echo '</project>'
} >"$project/pom.xml"
# Two <properties> elements are not allowed: merge the page's into the project's.
python3 - "$project/pom.xml" <<'PY'
import sys, xml.etree.ElementTree as ET
ns = {"m": "http://maven.apache.org/POM/4.0.0"}
ET.register_namespace("", ns["m"])
tree = ET.parse(sys.argv[1])
found = tree.getroot().findall("m:properties", ns)
for extra in found[1:]:
    found[0].extend(list(extra))
    tree.getroot().remove(extra)
tree.write(sys.argv[1], xml_declaration=True, encoding="UTF-8")
PY
mkdir -p "$project/src/test/java/labapp" "$project/src/test/java/labsettings"
cp "$labapp"/*.java "$project/src/test/java/labapp/"
cp "$settings_tests"/*.java "$project/src/test/java/labsettings/"
cat >"$work/settings.xml" <<XML
<settings>
  <localRepository>$work/m2</localRepository>
  <mirrors><mirror><id>debian</id><mirrorOf>*</mirrorOf><url>file://$debian_repo</url></mirror></mirrors>
</settings>
XML

# Maven in a clean environment: only the page's settings bring the bridges and drivers to the test JVMs.
# The forked JVMs' own output (where -Xcheck:jni writes) is in Surefire's reports, shown to the runner.
env -i "PATH=/usr/bin:/bin" "HOME=$work" bash "$run_jvm" bash -c '
  cd "$1" && mvn -B -s "$2" test; rc=$?
  cat target/surefire-reports/*.txt target/surefire-reports/*-output.txt target/surefire-reports/*.dumpstream 2>/dev/null
  exit $rc' mvn "$project" "$work/settings.xml" >"$work/mvn.log" 2>&1 || { cat "$work/mvn.log"; fail "mvn test fails with the page's settings"; }

# Every test class ran, each in a JVM of its own.
for class in labapp.InstrumentFaultsTest labapp.BehaviourByDesignTest labsettings.ForkOneTest labsettings.ForkTwoTest; do
  report=$project/target/surefire-reports/TEST-$class.xml
  [ -f "$report" ] && grep -q 'tests="[1-9]' "$report" && grep -q 'failures="0"' "$report" && grep -q 'errors="0"' "$report" ||
    { cat "$work/mvn.log"; fail "$class did not run and pass under Maven"; }
done
[ "$(cat "$project/target/forks/dc222")" != "$(cat "$project/target/forks/dp210")" ] ||
  fail "the DC222 and the DP210 ran in one JVM under the page's settings"

# The Gradle block: the same folders and settings, each naming a place the installed tree has.
gradle=$(awk '/^```groovy/ { on = 1; next } on && /^```/ { exit } on' "$page")
home=$(sed -n "s|^def bridgesHome = file('\(.*\)')$|\1|p" <<<"$gradle")
[ -n "$home" ] || fail "the Gradle block does not set bridgesHome"
gradle=$(sed "s|$home|$work/prefix|g" <<<"$gradle")
libs=$(sed -n 's|^def libs = "\$bridgesHome/\(.*\)"$|\1|p' <<<"$gradle")
[ -d "$work/prefix/$libs" ] && [ -d "$work/prefix/$libs/simulated" ] || fail "the Gradle block's libs $libs is not in the installed tree"
for jar in $(grep -o '\$bridgesHome/[^"]*\.jar' <<<"$gradle"); do
  [ -f "$work/prefix/${jar#\$bridgesHome/}" ] || fail "the Gradle block's $jar is not in the installed tree"
done
for setting in "forkEvery = 1" "jvmArgs '-Xcheck:jni'" "systemProperty 'java.library.path', \"\$libs:\$libs/simulated\"" \
               "environment 'LD_LIBRARY_PATH', \"\$libs/simulated\"" "useJUnitPlatform()"; do
  grep -qF -- "$setting" <<<"$gradle" || fail "the Gradle block lacks $setting"
done
echo "The page's Maven settings run the example tests against the installed tree."

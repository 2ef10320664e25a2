package bridgetest;

import java.util.List;

/**
 * The bridge under test: the library named by the system property "bridge", which the test registration
 * gives each JVM (see tests/CMakeLists.txt). The suites' conditions ask here which of them apply.
 */
final class Bridge {
    static final List<String> DIGITIZERS = List.of("dc440bridge", "dc222bridge", "dp210bridge");
    static final List<String> SCOPES = List.of("tds2012bridge", "mso7104bridge");

    private Bridge() {}

    /** The library's name, as System.loadLibrary takes it; one of the five bridges or an error. */
    static String library() {
        String name = System.getProperty("bridge");
        if (!DIGITIZERS.contains(name) && !SCOPES.contains(name))
            throw new IllegalStateException("the system property bridge names no bridge: " + name);
        return name;
    }

    static boolean isDigitizer() {
        return DIGITIZERS.contains(library());
    }

    static boolean isScope() {
        return SCOPES.contains(library());
    }

    static boolean isTds2012() {
        return library().equals("tds2012bridge");
    }

    static boolean isMso7104() {
        return library().equals("mso7104bridge");
    }
}

package instrumentcheck;

import java.util.Locale;

/**
 * One bridge as the check knows it: its row of the bridge table (written by the build from cmake/Bridges.cmake)
 * and what the check needs besides about the instrument it serves.
 */
final class Bridge {
    final String library;
    final String model;
    /** The driver family: AqDrv4 for the digitizers, visa for the oscilloscopes. */
    final String family;
    /** The word size of its Windows DLL: x64 or x86. */
    final String windowsArch;
    /** Its Java classes, fully qualified, the device class first. */
    final String[] classes;

    Bridge(String library, String model, String family, String windowsArch, String... classes) {
        this.library = library;
        this.model = model;
        this.family = family;
        this.windowsArch = windowsArch;
        this.classes = classes.clone();
    }

    /** The name the check's lines and --only use: the library without "bridge" (dc440). */
    String name() {
        return library.endsWith("bridge") ? library.substring(0, library.length() - "bridge".length()) : library;
    }

    boolean digitizer() {
        return family.equals("AqDrv4");
    }

    String deviceClass() {
        return classes[0];
    }

    /** The class of its package whose simple name is given (DigitizerChannel, DigitizerTrigger). */
    String classNamed(String simpleName) {
        for (String c : classes) if (c.endsWith("." + simpleName)) return c;
        throw new IllegalStateException(library + " has no class " + simpleName);
    }

    String fileName(boolean windows) {
        return windows ? library + ".dll" : "lib" + library + ".so";
    }

    /** The driver's file name, as the system loader looks for it. */
    String driverFile(boolean windows) {
        if (!windows) return "lib" + family + ".so";
        if (digitizer()) return windowsArch.equals("x64") ? "AqDrv4_x64.dll" : "AqDrv4.dll";
        return "VISA32.dll";
    }

    /** The word size of a JVM that loads it on Windows, in bits. */
    int windowsBits() {
        return windowsArch.equals("x64") ? 64 : 32;
    }

    /** The resource name at which a digitizer bridge opens its digitizer (docs/natives.md). */
    String resource() {
        switch (model) {
            case "DC440": return "PCI::BUS29::SLOT14";
            case "DC222": return "PCI::BUS29::SLOT15";
            case "DP210": return "PCI::INSTR0";
            default: return "USB?*INSTR";
        }
    }

    /** How many values an oscilloscope bridge returns for a channel: the record it reads. */
    int recordLength() {
        switch (model) {
            case "TDS2012": return 2500;
            case "MSO7104": return 1000;
            default: throw new IllegalStateException(model + " is no oscilloscope");
        }
    }

    /** Whether a description (an identification, a digitizer's name) names this bridge's model. */
    boolean describes(String description) {
        if (description == null) return false;
        String squeezed = description.toUpperCase(Locale.ROOT).replaceAll("[^A-Z0-9]", "");
        return squeezed.contains(model.toUpperCase(Locale.ROOT));
    }

    /** The bridge of the table that a name given on the command line means (dc440, dc440bridge, DC440), or null. */
    static Bridge named(String name) {
        for (Bridge b : BridgeTable.BRIDGES) {
            if (b.name().equalsIgnoreCase(name) || b.library.equalsIgnoreCase(name) || b.model.equalsIgnoreCase(name)) {
                return b;
            }
        }
        return null;
    }

    static String names() {
        StringBuilder s = new StringBuilder();
        for (Bridge b : BridgeTable.BRIDGES) s.append(s.length() == 0 ? "" : ", ").append(b.name());
        return s.toString();
    }
}

package instrumentcheck;

import java.io.PrintStream;

/**
 * The lines that a child JVM sends the check on stdout: a marker, a kind and its fields, tab-separated, each field
 * escaped (Text.escape). Every other line of the child's output is the JVM's, the bridge's or a driver's own, which
 * the check reads for -Xcheck:jni warnings and the simulated drivers' messages.
 */
final class Protocol {
    static final String MARK = "@instrument-check";
    /** STEP ERROR-CLASS MESSAGE: a class of the bridge could not be loaded or linked. */
    static final String LOAD_ERROR = "load-error";
    static final String DESCRIPTION = "description";
    static final String CHANNELS = "channels";
    /** NAME NANOSECONDS: one call and the time it took. */
    static final String CALL = "call";
    /** CHANNEL LENGTH MIN MAX MEAN RMS DEVIATION NANOSECONDS: one channel read. */
    static final String CHANNEL = "channel";
    static final String NOTE = "note";
    static final String FAILURE = "failure";
    static final String SKIP = "skip";
    static final String DONE = "done";

    private Protocol() {}

    static void emit(PrintStream out, String kind, String... fields) {
        StringBuilder s = new StringBuilder(MARK).append('\t').append(kind);
        for (String f : fields) s.append('\t').append(Text.escape(f));
        out.println(s);
    }

    /** The kind and fields of a protocol line, unescaped; null for any other line. */
    static String[] parse(String line) {
        if (!line.startsWith(MARK + "\t")) return null;
        String[] fields = line.substring(MARK.length() + 1).split("\t", -1);
        for (int i = 1; i < fields.length; i++) fields[i] = Text.unescape(fields[i]);
        return fields;
    }
}

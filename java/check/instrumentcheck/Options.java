package instrumentcheck;

import java.util.LinkedHashSet;
import java.util.Set;

/** The command line of instrument-check, checked whole before anything runs. */
final class Options {
    static final String USAGE = "usage: instrument-check [--library-path DIR] [--only dc440,tds2012,...] [--report FILE]\n"
            + "                        [--simulated [--bench FILE]] [--record DIR] [--replay FILE] [--timeout SECONDS]";
    /** The most arguments, and the longest one, that the check takes. */
    static final int MAX_ARGUMENTS = 64;
    static final int MAX_ARGUMENT = 4096;
    /** How long one bridge's JVM may run, in seconds: the default, and the most that --timeout takes. */
    static final int DEFAULT_TIMEOUT = 120;
    static final int MAX_TIMEOUT = 3600;

    /** A command line that the check refuses: one line that says why. */
    static final class Refused extends Exception {
        private static final long serialVersionUID = 1L;

        Refused(String why) {
            super(why);
        }
    }

    private static final java.util.List<String> KNOWN = java.util.Arrays.asList("--library-path", "--only", "--report",
            "--simulated", "--bench", "--record", "--replay", "--timeout", "--help");

    String libraryPath;
    /** The bridges named with --only, in the table's order; null when all are checked. */
    Set<Bridge> only;
    String report;
    boolean simulated;
    String bench;
    String record;
    String replay;
    int timeout = DEFAULT_TIMEOUT;

    static Options parse(String[] args) throws Refused {
        if (args.length > MAX_ARGUMENTS) throw new Refused("more than " + MAX_ARGUMENTS + " arguments");
        Options o = new Options();
        Set<String> seen = new LinkedHashSet<>();
        for (int i = 0; i < args.length; i++) {
            String a = args[i];
            if (a.length() > MAX_ARGUMENT) throw new Refused("argument " + (i + 1) + " is longer than " + MAX_ARGUMENT + " characters");
            String value = null;
            int equals = a.indexOf('=');
            if (a.startsWith("--") && equals > 0) {
                value = a.substring(equals + 1);
                a = a.substring(0, equals);
            }
            if (!KNOWN.contains(a)) throw new Refused("unknown argument \"" + Text.escape(a) + "\"");
            if (!a.equals("--simulated") && !a.equals("--help")) {
                if (value == null) {
                    if (i + 1 >= args.length) throw new Refused(a + " needs a value");
                    value = args[++i];
                    if (value.length() > MAX_ARGUMENT) throw new Refused("argument " + (i + 1) + " is longer than " + MAX_ARGUMENT + " characters");
                }
                if (value.isEmpty()) throw new Refused(a + " needs a value");
            } else if (value != null) {
                throw new Refused(a + " takes no value");
            }
            if (!seen.add(a) && !a.equals("--help")) throw new Refused(a + " is given twice");
            switch (a) {
                case "--library-path": o.libraryPath = value; break;
                case "--only": o.only = bridges(value); break;
                case "--report": o.report = value; break;
                case "--simulated": o.simulated = true; break;
                case "--bench": o.bench = value; break;
                case "--record": o.record = value; break;
                case "--replay": o.replay = value; break;
                case "--timeout": o.timeout = seconds(value); break;
                case "--help": throw new Refused("");
                default: throw new Refused("unknown argument \"" + Text.escape(a) + "\"");
            }
        }
        if (o.bench != null && !o.simulated) throw new Refused("--bench names a bench file of the simulated drivers: give --simulated too");
        if (o.replay != null && o.record != null) throw new Refused("--replay and --record do not go together");
        if (o.replay != null && o.bench != null) throw new Refused("--replay and --bench do not go together: a replay builds no bench");
        return o;
    }

    private static Set<Bridge> bridges(String list) throws Refused {
        Set<Bridge> named = new LinkedHashSet<>();
        for (String name : list.split(",", -1)) {
            String bare = name.replaceAll("^ +| +$", "");
            Bridge b = Bridge.named(bare);
            if (b == null) {
                throw new Refused("--only: \"" + Text.escape(bare) + "\" is no bridge (" + Bridge.names() + ")");
            }
            named.add(b);
        }
        Set<Bridge> ordered = new LinkedHashSet<>();
        for (Bridge b : BridgeTable.BRIDGES) if (named.contains(b)) ordered.add(b);
        return ordered;
    }

    private static int seconds(String value) throws Refused {
        try {
            int s = Integer.parseInt(value);
            if (s >= 1 && s <= MAX_TIMEOUT) return s;
        } catch (NumberFormatException e) {
            // refused below
        }
        throw new Refused("--timeout: \"" + Text.escape(value) + "\" is no whole number of seconds from 1 to " + MAX_TIMEOUT);
    }
}

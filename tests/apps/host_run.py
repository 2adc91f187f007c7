"""Running a host as a careless user might: within a time limit, so that a
wait (on a FIFO) is a failure, and with its files held to a size limit (the
signal a write past it raises left at its default)."""
import resource
import subprocess


def run_host(command, limit=None, timeout=60):
    """(exit status, stdout, stderr) of the command; status None when it did
    not end in time."""
    def limited():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    try:
        p = subprocess.run(command, capture_output=True, text=True, timeout=timeout,
                           preexec_fn=limited if limit is not None else None)
    except subprocess.TimeoutExpired:
        return None, "", "did not end"
    return p.returncode, p.stdout, p.stderr

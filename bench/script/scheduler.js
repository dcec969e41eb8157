// A task scheduler: prioritised tasks exchanging packets through queues,
// some waiting, some held, until every count runs out.
var IDLE = 0, WORKER = 1, HANDLER_A = 2, HANDLER_B = 3, DEVICE_A = 4, DEVICE_B = 5;

function Packet(link, target, kind) {
  this.link = link;
  this.target = target;
  this.kind = kind;
  this.value = 0;
  this.data = [0, 0, 0, 0];
}
Packet.prototype.append = function (queue) {
  this.link = null;
  if (queue === null) return this;
  var last = queue;
  while (last.link !== null) last = last.link;
  last.link = this;
  return queue;
};

function Task(scheduler, id, priority, queue, run) {
  this.scheduler = scheduler;
  this.id = id;
  this.priority = priority;
  this.queue = queue;
  this.run = run;
  this.waiting = queue === null;
  this.held = false;
  this.next = scheduler.list;
  this.state = {};
  scheduler.list = this;
  scheduler.tasks[id] = this;
}
Task.prototype.runnable = function () { return !this.held && (!this.waiting || this.queue !== null); };

function Scheduler() {
  this.list = null;
  this.tasks = [];
  this.current = null;
  this.holds = 0;
  this.sends = 0;
}
Scheduler.prototype.schedule = function () {
  this.current = this.list;
  while (this.current !== null) {
    var task = this.current;
    if (!task.runnable()) {
      this.current = task.next;
      continue;
    }
    var packet = null;
    if (task.waiting && task.queue !== null) {
      packet = task.queue;
      task.queue = packet.link;
      task.waiting = false;
    }
    this.current = task.run(this, task, packet);
  }
};
Scheduler.prototype.wait = function (task) {
  task.waiting = true;
  return task.next;
};
Scheduler.prototype.hold = function (task) {
  this.holds++;
  task.held = true;
  return task.next;
};
Scheduler.prototype.release = function (id) {
  var task = this.tasks[id];
  task.held = false;
  return task.priority > this.current.priority ? task : this.current;
};
Scheduler.prototype.send = function (packet, self) {
  var target = this.tasks[packet.target];
  this.sends++;
  packet.link = null;
  if (target.queue === null && target.waiting) {
    target.queue = packet;
    return target.priority > self.priority ? target : self;
  }
  target.queue = packet.append(target.queue);
  return self;
};

function idle(s, task) {
  var st = task.state;
  if (--st.count === 0) return s.hold(task);
  if ((st.seed & 1) === 0) {
    st.seed = st.seed >> 1;
    return s.release(DEVICE_A);
  }
  st.seed = (st.seed >> 1) ^ 0xD008;
  return s.release(DEVICE_B);
}
function worker(s, task, packet) {
  var st = task.state;
  if (packet === null) return s.wait(task);
  st.target = st.target === HANDLER_A ? HANDLER_B : HANDLER_A;
  packet.target = st.target;
  packet.value = 0;
  for (var i = 0; i < 4; i++) {
    st.letter = st.letter % 26 + 1;
    packet.data[i] = st.letter;
  }
  return s.send(packet, task);
}
function handler(s, task, packet) {
  var st = task.state;
  if (packet !== null) {
    if (packet.kind === 1) st.work = packet.append(st.work || null);
    else st.devices = packet.append(st.devices || null);
  }
  if (st.work) {
    var work = st.work;
    var count = work.value;
    if (count < 4) {
      if (st.devices) {
        var device = st.devices;
        st.devices = device.link;
        device.value = work.data[count];
        work.value = count + 1;
        return s.send(device, task);
      }
    } else {
      st.work = work.link;
      return s.send(work, task);
    }
  }
  return s.wait(task);
}
function device(s, task, packet) {
  var st = task.state;
  if (packet === null) {
    if (!st.pending) return s.wait(task);
    var p = st.pending;
    st.pending = null;
    return s.send(p, task);
  }
  st.pending = packet;
  return s.hold(task);
}

function run(rounds) {
  var s = new Scheduler();
  var idleTask = new Task(s, IDLE, 0, null, idle);
  idleTask.state.count = rounds;
  idleTask.state.seed = 1;
  idleTask.waiting = false;
  var q = new Packet(null, WORKER, 1);
  q = new Packet(q, WORKER, 1);
  var w = new Task(s, WORKER, 1000, q, worker);
  w.state.target = HANDLER_A;
  w.state.letter = 0;
  q = new Packet(null, DEVICE_A, 0);
  q = new Packet(q, DEVICE_A, 0);
  q = new Packet(q, DEVICE_A, 0);
  new Task(s, HANDLER_A, 2000, q, handler);
  q = new Packet(null, DEVICE_B, 0);
  q = new Packet(q, DEVICE_B, 0);
  q = new Packet(q, DEVICE_B, 0);
  new Task(s, HANDLER_B, 3000, q, handler);
  new Task(s, DEVICE_A, 4000, null, device);
  new Task(s, DEVICE_B, 5000, null, device);
  s.schedule();
  return s.sends + " " + s.holds;
}
var result = "";
for (var i = 0; i < 50; i++) result = run(10000);
print(result);
